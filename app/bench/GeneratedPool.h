#ifndef KIDNEY_APP_BENCH_GENERATED_POOL_H
#define KIDNEY_APP_BENCH_GENERATED_POOL_H

#include <memory>
#include <random>
#include <vector>

#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "input/PDPairEntry.h"
#include "input/WeightConfig.h"

// A generated pool after the usual simulation of incompatible pairs: blood
// groups and antibody classes drawn from population frequencies, only
// incompatible pairs kept, an arc wherever the blood groups match and the
// cross-match is negative (about 0.24 arcs per ordered pair of pairs), 5% as
// many altruistic donors as pairs, scores 1 to 100, donor ages 18 to 75.
// External ids: patient p with donor 100000 + p; altruistic donor a stands
// as patient 900000 + a with donor 800000 + a.
inline std::shared_ptr<InputData> GeneratePool(int pairCount, unsigned seed) {
    enum Blood { O, A, B, AB };
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> age(18, 75);
    std::uniform_int_distribution<int> score(1, 100);
    const auto blood = [&] {
        const double u = unit(random);
        return u < 0.4814 ? O : u < 0.8187 ? A : u < 0.9615 ? B : AB;
    };
    const auto compatible = [](int donor, int patient) { return donor == O || donor == patient || patient == AB; };
    const auto crossmatch = [&] {
        const double u = unit(random);
        return u < 0.7019 ? 0.05 : u < 0.9019 ? 0.45 : 0.90;
    };
    struct Pair {
        int patient, donor;
        double crossmatch;
        int age;
    };
    std::vector<Pair> pairs;
    while (static_cast<int>(pairs.size()) < pairCount) {
        Pair pair{blood(), blood(), crossmatch(), age(random)};
        if (!compatible(pair.donor, pair.patient) || unit(random) < pair.crossmatch) {
            pairs.push_back(pair);
        }
    }
    const int altruistCount = pairCount * 5 / 100;
    std::vector<Pair> altruists;
    for (int a = 0; a < altruistCount; ++a) {
        altruists.push_back({-1, blood(), 0.0, age(random)});
    }
    auto manager = std::make_shared<IdMapperManager>();
    auto entries = std::make_shared<PDPairEntryList>();
    for (int p = 0; p < pairCount; ++p) manager->AddPatientDonor(p, 100000 + p, pairs[p].age);
    for (int a = 0; a < altruistCount; ++a) manager->AddPatientDonor(900000 + a, 800000 + a, altruists[a].age);
    for (int p = 0; p < pairCount; ++p) {
        for (int r = 0; r < pairCount; ++r) {
            if (r != p && compatible(pairs[p].donor, pairs[r].patient) && unit(random) >= pairs[r].crossmatch) {
                entries->push_back(std::make_shared<PDPairEntry>(p, 100000 + p, r, score(random), pairs[p].age, false));
            }
        }
    }
    for (int a = 0; a < altruistCount; ++a) {
        for (int r = 0; r < pairCount; ++r) {
            if (compatible(altruists[a].donor, pairs[r].patient) && unit(random) >= pairs[r].crossmatch) {
                entries->push_back(
                    std::make_shared<PDPairEntry>(900000 + a, 800000 + a, r, score(random), altruists[a].age, true));
            }
        }
    }
    for (const auto& entry : *entries) manager->AddEntry(entry);
    auto input = std::make_shared<InputData>();
    input->SetEntries(entries);
    input->SetIdMapperManager(manager);
    input->SetWeightConfig(std::make_shared<WeightConfig>());
    return input;
}

#endif
