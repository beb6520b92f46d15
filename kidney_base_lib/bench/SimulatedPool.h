/*
 * Builds a random but reproducible pool of incompatible donor-patient pairs and altruistic donors
 * as InputData for the benchmarks. Generate draws each candidate pair with DrawBlood and
 * DrawCrossmatch and keeps it only when BloodCompatible fails or the cross-match draw is positive.
 * It then tests every ordered pair of kept pairs, and every altruist against every pair, for an
 * arc, and registers participants and arcs with one IdMapperManager. All draws come from one
 * generator seeded by the caller, so a seed, a size and a second-donor share fix the whole pool,
 * including its arc scores.
 */
#ifndef KIDNEY_BENCH_SIMULATED_POOL_H
#define KIDNEY_BENCH_SIMULATED_POOL_H

// Generated pools for the benchmarks, after the usual simulation of
// incompatible pairs: blood groups and panel-reactive antibody classes
// drawn from population frequencies, only incompatible pairs kept, an arc
// wherever the blood groups match and the cross-match is negative (about
// 0.24 arcs per ordered pair of pairs), and 5% as many altruistic donors as
// pairs.

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "input/PDPairEntry.h"
#include "input/WeightConfig.h"

namespace simulated_pool {

enum class Blood { O = 0, A = 1, B = 2, AB = 3 };

inline Blood DrawBlood(std::mt19937& random) {
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    // The thresholds are cumulative: u below 0.4814 gives O, below 0.8187 A, below 0.9615 B, and
    // anything above that gives AB.
    if (u < 0.4814) return Blood::O;
    if (u < 0.4814 + 0.3373) return Blood::A;
    if (u < 0.4814 + 0.3373 + 0.1428) return Blood::B;
    return Blood::AB;
}

inline bool BloodCompatible(Blood donor, Blood patient) {
    // An O donor gives to every group and an AB patient takes from every group; otherwise the
    // groups must be equal, so an A donor to a B patient fails.
    return donor == Blood::O || donor == patient || patient == Blood::AB;
}

// Probability of a positive cross-match for the patient's antibody class.
inline double DrawCrossmatch(std::mt19937& random) {
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    // The three classes are 0.05 for u below 0.7019, 0.45 for u below 0.9019, and 0.90 above that.
    if (u < 0.7019) return 0.05;
    if (u < 0.7019 + 0.2) return 0.45;
    return 0.90;
}

// crossmatch is the patient's chance of a positive cross-match; second and secondAge mean
// something only when secondDonor is set.
struct Pair {
    Blood patient;
    Blood donor;
    double crossmatch;
    int donorAge;
    bool secondDonor;
    Blood second;
    int secondAge;
};

struct Generated {
    std::shared_ptr<InputData> input;
    int pairs = 0;
    int altruists = 0;
    // Counts only arcs from paired donors; arcs from altruistic donors are not included.
    long pairArcs = 0;
};

inline Generated Generate(int pairCount, unsigned seed, double secondShare) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> age(18, 75);
    std::uniform_int_distribution<int> score(1, 100);
    std::vector<Pair> pairs;
    // Candidates are drawn until pairCount incompatible ones are kept, so the loop usually runs
    // more than pairCount times. Incompatibility looks only at the first donor.
    while (static_cast<int>(pairs.size()) < pairCount) {
        Pair pair{DrawBlood(random), DrawBlood(random), DrawCrossmatch(random), age(random), false, Blood::O, 0};
        // Because of the short-circuit, the cross-match number is drawn only when the blood groups
        // match. The sequence of draws, and so every later arc, therefore depends on each
        // candidate's groups.
        const bool incompatible = !BloodCompatible(pair.donor, pair.patient) || unit(random) < pair.crossmatch;
        // With secondShare 0, as PricingBench passes it, nothing is drawn here. Discarded
        // candidates also consume draws, so any change to secondShare changes the whole pool for a
        // given seed.
        if (secondShare > 0.0 && unit(random) < secondShare) {
            pair.secondDonor = true;
            pair.second = DrawBlood(random);
            pair.secondAge = age(random);
        }
        if (incompatible) {
            pairs.push_back(pair);
        }
    }
    // This is integer division: 500 pairs give 25 altruists, and 19 pairs give none.
    const int altruistCount = pairCount * 5 / 100;
    std::vector<std::pair<Blood, int>> altruists;
    for (int a = 0; a < altruistCount; ++a) {
        altruists.emplace_back(DrawBlood(random), age(random));
    }

    // External ids: pair patient p, its donor 100000 + p (a second one
    // 200000 + p); altruistic donor a stands as patient 900000 + a with
    // donor 800000 + a.
    Generated generated;
    generated.pairs = pairCount;
    generated.altruists = altruistCount;
    auto manager = std::make_shared<IdMapperManager>();
    auto entries = std::make_shared<PDPairEntryList>();
    for (int p = 0; p < pairCount; ++p) {
        manager->AddPatientDonor(p, 100000 + p, pairs[p].donorAge);
        if (pairs[p].secondDonor) {
            // The second donor is registered under the same patient id p as the first.
            manager->AddPatientDonor(p, 200000 + p, pairs[p].secondAge);
        }
    }
    for (int a = 0; a < altruistCount; ++a) {
        manager->AddPatientDonor(900000 + a, 800000 + a, altruists[a].second);
    }
    for (int p = 0; p < pairCount; ++p) {
        for (int r = 0; r < pairCount; ++r) {
            // An arc needs a compatible donor group and a draw at or above the recipient's
            // cross-match chance. For example, a draw of 0.3 passes for a 0.05-class patient but
            // fails for a 0.45-class one.
            if (r != p && BloodCompatible(pairs[p].donor, pairs[r].patient) && unit(random) >= pairs[r].crossmatch) {
                entries->push_back(
                    std::make_shared<PDPairEntry>(p, 100000 + p, r, score(random), pairs[p].donorAge, false));
                ++generated.pairArcs;
            }
            if (r != p && pairs[p].secondDonor && BloodCompatible(pairs[p].second, pairs[r].patient) &&
                unit(random) >= pairs[r].crossmatch) {
                entries->push_back(
                    std::make_shared<PDPairEntry>(p, 200000 + p, r, score(random), pairs[p].secondAge, false));
                ++generated.pairArcs;
            }
        }
    }
    for (int a = 0; a < altruistCount; ++a) {
        for (int r = 0; r < pairCount; ++r) {
            // An altruist may give to any pair patient; its entries carry the last constructor
            // flag as true, unlike pair arcs.
            if (BloodCompatible(altruists[a].first, pairs[r].patient) && unit(random) >= pairs[r].crossmatch) {
                entries->push_back(
                    std::make_shared<PDPairEntry>(900000 + a, 800000 + a, r, score(random), altruists[a].second, true));
            }
        }
    }
    for (const auto& entry : *entries) {
        manager->AddEntry(entry);
    }
    generated.input = std::make_shared<InputData>();
    generated.input->SetEntries(entries);
    generated.input->SetIdMapperManager(manager);
    generated.input->SetWeightConfig(std::make_shared<WeightConfig>());
    return generated;
}

}  // namespace simulated_pool

#endif
