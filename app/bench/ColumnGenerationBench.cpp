// Runs the default criteria list with the shipped configuration
// (config/app_config.json: solver, column-generation thresholds, pricing and
// heuristic settings) on generated pools and prints, per pool, whether
// column generation was used, the value of every criterion, the total, the
// peak memory and the lines per criterion below.  Not a test: run it from a Release build.
//
//   ColumnGenerationBench                        pools of 500, 1,000 and 2,000
//                                                pairs, cycle 3, chain 1 and 2
//   ColumnGenerationBench PAIRS CHAIN [MODE [SEED]]   one pool (cycle 3); MODE
//        "default" (the thresholds decide), "forced" (column generation) or
//        "enumerated" (full enumeration)
//   ColumnGenerationBench dense [MODE]          the dense case: 300 pairs, chain
//        3, seed 1 (about 5.4 million cycles and chains)
//
// Per criterion: its seconds and, under branch and price, its nodes, pricing
// calls, columns and whether the reduced-cost proof closed the root.
//
// Each pool runs in a child process so that its peak memory is its own.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>
#include <string>

#include "CriteriaRun.h"
#include "GeneratedPool.h"
#include "frame/AllocatorSettings.h"
#include "frame/AlgorithmContext.h"
#include "frame/AppConfig.h"
#include "frame/ColGenDetectorData.h"
#include "frame/Log.h"

namespace {

void RunOne(int pairs, int chainLength, const std::string& mode, unsigned seed) {
    // The branch-and-price figures are read back from an INFO log.
    // KIDNEY_BENCH_LOG names a log file (every level) that is kept.
    const char* keep = std::getenv("KIDNEY_BENCH_LOG");
    const std::string logFile = keep ? keep : "/tmp/ColumnGenerationBench." + std::to_string(getpid()) + ".log";
    std::remove(logFile.c_str());
    Log::FileName = logFile;
    Log::CurrentLevel = static_cast<int>(keep ? LogLevel::DEBUG : LogLevel::INFO);
    auto input = GeneratePool(pairs, seed);
    auto context = std::make_shared<AlgorithmContext>();
    AppConfig("config/app_config.json").FillAlgorithmContext(context);
    context->SetMaxCycleSize(3);
    context->SetAltruisticChainLength(chainLength);
    // "enumerated": no threshold check; "forced": column generation from the start.
    if (mode == "enumerated") context->SetColGenDetectorData(nullptr);
    if (mode == "forced") context->SetUseColumnGeneration(true);
    const CriteriaRun run = RunCriteria(context, input);

    // Per criterion, from its records between "Running algorithm" and
    // "Finished running algorithm": the branch-and-price figures and whether
    // the reduced-cost proof closed the root.
    struct Criterion {
        long nodes = -1, pricing = 0, columns = 0;
        std::string proof = "-";
    };
    std::vector<Criterion> criteria;
    long entries = -1;  // the cycles and chains of the list of all cycles, -1 when none was made
    {
        std::ifstream log(logFile);
        std::string line;
        static const std::regex figures(
            "Branch and price: ([0-9]+) nodes, ([0-9]+) pricing calls, [0-9]+ LP solves, "
            "([0-9]+) columns");
        static const std::regex total("Found ([0-9]+) cycles in total");
        while (std::getline(log, line)) {
            std::smatch m;
            if (std::regex_search(line, m, total)) {
                entries = std::stol(m[1].str());
            } else if (line.find("\tRunning algorithm") != std::string::npos) {
                criteria.emplace_back();
            } else if (criteria.empty()) {
                continue;
            } else if (std::regex_search(line, m, figures)) {
                criteria.back().nodes = std::stol(m[1].str());
                criteria.back().pricing = std::stol(m[2].str());
                criteria.back().columns = std::stol(m[3].str());
            } else if (line.find("Reduced-cost proof at the root:") != std::string::npos) {
                criteria.back().proof = line.find("the root is closed") != std::string::npos ? "closed" : "branched";
            }
        }
    }
    if (!keep) std::remove(logFile.c_str());
    std::printf("%s  %s  seconds per criterion%s  total %.2f s  peak %.0f MB  values%s  entries %ld\n",
                PoolLabel(pairs, chainLength, seed).c_str(),
                context->GetUseColumnGeneration() ? "column generation" : "enumeration",
                run.secondsPerCriterion.c_str(), run.totalSeconds, PeakMegabytes(), run.values.c_str(), entries);
    static const char* const names[] = {"quick_effective", "size", "pairwise", "backarc", "weight"};
    std::istringstream seconds(run.secondsPerCriterion);
    for (std::size_t i = 0; i < criteria.size(); ++i) {
        const Criterion& c = criteria[i];
        double s = 0.0;
        seconds >> s;
        std::printf("    %-15s %8.2f s", i < 5 ? names[i] : "", s);
        if (c.nodes >= 0) {
            std::printf("  nodes %ld  pricing calls %ld  columns %ld  root proof %s", c.nodes, c.pricing, c.columns,
                        c.proof.c_str());
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

void RunPool(int pairs, int chainLength, const std::string& mode, unsigned seed) {
    RunInChild(PoolLabel(pairs, chainLength, seed), [=] { RunOne(pairs, chainLength, mode, seed); });
}

}  // namespace

int main(int argc, char** argv) {
    AllocatorSettings::Apply();
    if (chdir(KIDNEY_SOURCE_DIR) != 0) {
        std::perror(KIDNEY_SOURCE_DIR);
        return 1;
    }
    std::printf("criteria: quick_effective size pairwise backarc weight (shipped configuration)\n");
    std::fflush(stdout);
    if (argc >= 2 && std::string(argv[1]) == "dense") {
        RunPool(300, 3, argc >= 3 ? argv[2] : "default", 1u);
        return 0;
    }
    if (argc >= 3) {
        RunPool(std::atoi(argv[1]), std::atoi(argv[2]), argc >= 4 ? argv[3] : "default",
                argc >= 5 ? static_cast<unsigned>(std::atoi(argv[4])) : 1u);
        return 0;
    }
    for (int chain : {1, 2}) {
        for (int pairs : {500, 1000, 2000}) {
            RunPool(pairs, chain, "default", 1);
        }
    }
    return 0;
}
