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
#include "SimulatedPool.h"
#include "input/WeightConfig.h"

using namespace simulated_pool;

namespace {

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
    std::printf(
        "%5d pairs %3d altruists %2.0f%% second donors  arcs/pairs %.3f  cycle %d chain %d  entries %9d (%s )  "
        "filter %.2f s  enumeration %.2f s  peak %.0f MB\n",
        pairs, pool.altruists, secondShare * 100, density, maxCycle, chainLength, all.TotalNumberOfCycles(),
        bySize.c_str() + 1, std::chrono::duration<double>(filtered - start).count(),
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
