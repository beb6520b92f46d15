// One pricing pass of each kind on generated pools, next to the full
// enumeration of the same pool: the Johnson search without a limit, the
// Johnson search limited to 100 columns, and the depth-first search (limited
// to 100 columns, and without a limit), each from a fresh pricing state.
// The duals are random (no linear programme at this level): patient duals
// from 0 to 2.2, altruistic ones from -1.5 to 1.5, and one >= row of an
// earlier criterion counting transplants; the objective counts transplants.
// Not a test: run it from a Release build.
//
//   PricingBench                         500, 1000 and 2000 pairs
//   PricingBench PAIRS [CYCLE CHAIN [SEED]]  one pool
//
// Each measurement runs in a child process of its own, so that its peak
// memory is its own; "base" is the memory of the pool itself before any
// search.  The passes share one copy of the pool's arcs, as the pricing
// strategy's calls do; making it is timed apart ("arc copy").

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "PricingFakes.h"
#include "SimulatedPool.h"
#include "cycles/AllCyclesList.h"
#include "cycles/CycleSearchGraph.h"
#include "cycles/Cycles.h"
#include "frame/AlgorithmContext.h"
#include "frame/Log.h"
#include "graph/AltruisticEntryGenerator.h"
#include "graph/FilteredExchangeList.h"
#include "pricing/EfficientDepthFirstCycleFinder.h"
#include "pricing/JohnsonsCycleFinder.h"
#include "pricing/RootFinder.h"

namespace {

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the measurement in a child; it prints its own line.
void InChild(const std::function<void()>& measure) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        try {
            measure();
        } catch (const std::bad_alloc&) {
            std::printf("  (out of memory under the address-space limit; peak %.0f MB)\n", PeakKilobytes() / 1024.0);
        }
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void RunPool(int pairs, int maxCycle, int chainLength, unsigned seed) {
    simulated_pool::Generated pool = simulated_pool::Generate(pairs, seed, 0.0);
    AltruisticEntryGenerator().Generate(pool.input);
    auto manager = pool.input->GetIdMapperManager();
    auto list = std::make_shared<FilteredExchangeList>(pool.input->GetEntries(), manager);
    auto context = std::make_shared<AlgorithmContext>();
    context->SetMaxCycleSize(maxCycle);
    context->SetAltruisticChainLength(chainLength);
    auto objective = std::make_shared<FakeObjective>();
    auto accessor = std::make_shared<FakeAccessor>(list, pool.input, objective);
    accessor->AddRow(std::make_shared<FakeRow>(KidneyConstraint::GEQ, 0));
    std::mt19937 random(seed);
    accessor->Randomise(random);
    // The copy of the arcs the searches walk is made once per run (the
    // strategy keeps it), so it is timed apart from the passes.
    const auto copyStart = std::chrono::steady_clock::now();
    auto graph = std::make_shared<CycleSearchGraph>(*list);
    const double copySeconds = Seconds(copyStart);
    std::printf("%d pairs, %d altruists, %d participants, cycle %d, chain %d; base %.0f MB; arc copy %.3f s\n", pairs,
                pool.altruists, list->GetParticipantCount(), maxCycle, chainLength, PeakKilobytes() / 1024.0,
                copySeconds);

    InChild([&] {
        const auto start = std::chrono::steady_clock::now();
        Cycles cycles(list, context, pool.input->GetWeightConfig(), manager->GetAltruisticEntries());
        cycles.Run();
        std::printf("  full enumeration        %9d entries           %9.3f s  peak %6.0f MB\n",
                    cycles.GetAllCycles()->TotalNumberOfCycles(), Seconds(start), PeakKilobytes() / 1024.0);
    });
    struct Pass {
        const char* name;
        bool depthFirst;
        int steps;
    };
    for (const Pass& pass : {Pass{"Johnson, no limit", false, 0}, Pass{"Johnson, 100 columns", false, 100},
                             Pass{"depth-first, 100 columns", true, 100}, Pass{"depth-first, no limit", true, 0}}) {
        InChild([&] {
            context->pricingSteps = pass.steps;
            RootFinder roots(list->GetParticipantCount());
            const auto start = std::chrono::steady_clock::now();
            std::unique_ptr<CycleFinder> finder;
            if (pass.depthFirst) {
                finder = std::make_unique<EfficientDepthFirstCycleFinder>(list, pool.input, context, graph);
            } else {
                finder = std::make_unique<JohnsonsCycleFinder>(list, pool.input, context, graph);
            }
            const PricingResult result = finder->Price(accessor, objective, roots);
            std::printf("  %-24s%9zu columns (%-10s)%9.3f s  peak %6.0f MB\n", pass.name, result.columns->size(),
                        result.complete ? "complete" : "stopped", Seconds(start), PeakKilobytes() / 1024.0);
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    Log::FileName = "";
    if (argc >= 2) {
        RunPool(std::atoi(argv[1]), argc >= 4 ? std::atoi(argv[2]) : 3, argc >= 4 ? std::atoi(argv[3]) : 2,
                argc >= 5 ? static_cast<unsigned>(std::atoi(argv[4])) : 1u);
        return 0;
    }
    for (int pairs : {500, 1000, 2000}) {
        RunPool(pairs, 3, 2, 1u);
    }
    return 0;
}
