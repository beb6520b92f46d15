// Enumerates every cycle and chain of generated pools and prints, per pool,
// the entries found, the seconds taken and the peak memory.  Not a test:
// run it from a Release build.
//
//   CycleEnumerationBench                     the standard set of pools
//   CycleEnumerationBench PAIRS CYCLE CHAIN [SEED [SECOND]]   one pool
//
// SECOND is the share of pairs with a second donor (0 by default), which
// gives cycles with donor alternatives.
//
// The pools follow the usual simulation of incompatible pairs: blood groups
// and panel-reactive antibody classes drawn from population frequencies,
// only incompatible pairs kept, an arc wherever the blood groups match and
// the cross-match is negative (about 0.24 arcs per ordered pair of pairs),
// and 5% as many altruistic donors as pairs.  Each pool is enumerated in a
// child process so that its peak memory is its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/AlgorithmContext.h"
#include "cycles/AllCyclesList.h"
#include "graph/AltruisticEntryGenerator.h"
#include "cycles/CycleList.h"
#include "cycles/Cycles.h"
#include "graph/FilteredExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/Log.h"
#include "input/WeightConfig.h"

namespace {

enum Blood { O = 0, A = 1, B = 2, AB = 3 };

Blood DrawBlood(std::mt19937& random) {
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    if (u < 0.4814) return O;
    if (u < 0.4814 + 0.3373) return A;
    if (u < 0.4814 + 0.3373 + 0.1428) return B;
    return AB;
}

bool BloodCompatible(Blood donor, Blood patient) {
    return donor == O || donor == patient || patient == AB;
}

// Probability of a positive cross-match for the patient's antibody class.
double DrawCrossmatch(std::mt19937& random) {
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    if (u < 0.7019) return 0.05;
    if (u < 0.7019 + 0.2) return 0.45;
    return 0.90;
}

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
    long pairArcs = 0;
};

Generated Generate(int pairCount, unsigned seed, double secondShare) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> age(18, 75);
    std::uniform_int_distribution<int> score(1, 100);
    std::vector<Pair> pairs;
    while (static_cast<int>(pairs.size()) < pairCount) {
        Pair pair{DrawBlood(random), DrawBlood(random), DrawCrossmatch(random), age(random), false, O, 0};
        const bool incompatible =
            !BloodCompatible(pair.donor, pair.patient) || unit(random) < pair.crossmatch;
        if (secondShare > 0.0 && unit(random) < secondShare) {
            pair.secondDonor = true;
            pair.second = DrawBlood(random);
            pair.secondAge = age(random);
        }
        if (incompatible) {
            pairs.push_back(pair);
        }
    }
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
            manager->AddPatientDonor(p, 200000 + p, pairs[p].secondAge);
        }
    }
    for (int a = 0; a < altruistCount; ++a) {
        manager->AddPatientDonor(900000 + a, 800000 + a, altruists[a].second);
    }
    for (int p = 0; p < pairCount; ++p) {
        for (int r = 0; r < pairCount; ++r) {
            if (r != p && BloodCompatible(pairs[p].donor, pairs[r].patient) && unit(random) >= pairs[r].crossmatch) {
                entries->push_back(std::make_shared<PDPairEntry>(p, 100000 + p, r, score(random), pairs[p].donorAge, false));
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

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void RunOne(int pairs, int maxCycle, int chainLength, unsigned seed, double secondShare) {
    Generated pool = Generate(pairs, seed, secondShare);
    const auto start = std::chrono::steady_clock::now();
    AltruisticEntryGenerator().Generate(pool.input);
    auto manager = pool.input->GetIdMapperManager();
    auto list = std::make_shared<FilteredExchangeList>(pool.input->GetEntries(), manager);
    const auto filtered = std::chrono::steady_clock::now();
    auto context = std::make_shared<AlgorithmContext>();
    context->SetMaxCycleSize(maxCycle);
    context->SetAltruisticChainLength(chainLength);
    Cycles cycles(list, context, pool.input->GetWeightConfig(), manager->GetAltruisticEntries());
    cycles.Run();
    const auto end = std::chrono::steady_clock::now();

    const auto& all = *cycles.GetAllCycles();
    std::string bySize;
    for (const auto& size : all.CyclesBySize()) {
        bySize += " " + std::to_string(size.first) + ":" + std::to_string(size.second->size());
    }
    const double density = static_cast<double>(pool.pairArcs) / (static_cast<double>(pairs) * (pairs - 1));
    std::printf("%5d pairs %3d altruists %2.0f%% second donors  arcs/pairs %.3f  cycle %d chain %d  entries %9d (%s )  "
                "filter %.2f s  enumeration %.2f s  peak %.0f MB\n",
                pairs, pool.altruists, secondShare * 100, density, maxCycle, chainLength, all.TotalNumberOfCycles(),
                bySize.c_str() + 1,
                std::chrono::duration<double>(filtered - start).count(),
                std::chrono::duration<double>(end - filtered).count(), PeakKilobytes() / 1024.0);
    std::fflush(stdout);
}

void RunInChild(int pairs, int maxCycle, int chainLength, unsigned seed, double secondShare) {
    const pid_t child = fork();
    if (child == 0) {
        RunOne(pairs, maxCycle, chainLength, seed, secondShare);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    Log::FileName = "";
    if (argc >= 4) {
        RunOne(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
               argc >= 5 ? static_cast<unsigned>(std::atoi(argv[4])) : 1u, argc >= 6 ? std::atof(argv[5]) : 0.0);
        return 0;
    }
    for (int pairs : {200, 400, 800}) {
        for (int chainLength : {1, 2}) {
            RunInChild(pairs, 3, chainLength, 1u, 0.0);
        }
    }
    RunInChild(800, 3, 1, 1u, 0.1);
    return 0;
}
