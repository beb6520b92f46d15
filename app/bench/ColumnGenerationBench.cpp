// Runs the default criteria list with the shipped configuration
// (config/app_config.json: solver, column-generation thresholds, pricing and
// heuristic settings) on generated pools and prints, per pool, whether
// column generation was used, the seconds and the value of every criterion,
// the total, the peak memory, and the branch-and-price nodes and pricing
// calls.  Not a test: run it from a Release build.
//
//   ColumnGenerationBench                        pools of 500, 1,000 and 2,000
//                                                pairs, cycle 3, chain 1 and 2
//   ColumnGenerationBench PAIRS CHAIN [MODE [SEED]]   one pool (cycle 3); MODE
//        "default" (the thresholds decide), "forced" (column generation) or
//        "enumerated" (full enumeration)
//
// Each pool runs in a child process so that its peak memory is its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "frame/AlgorithmContext.h"
#include "frame/AppConfig.h"
#include "frame/ColGenDetectorData.h"
#include <fstream>
#include <regex>
#include "cycles/AllCyclesList.h"
#include "CorvelModellerFactory.h"
#include "frame/CustomTimer.h"
#include "DynamicIterationHolder.h"
#include "algorithm/FinderAlgorithm.h"
#include "GeneratedPool.h"
#include "IPAlgorithm.h"
#include "IPStrategy.h"
#include "model/KidneyConstraint.h"
#include "frame/Log.h"
#include "LuaExecutor.h"
#include "cycles/PricingCycleStrategy.h"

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
    auto executor = std::make_shared<LuaExecutor>();
    auto holder = std::make_shared<DynamicIterationHolder>();
    holder->Load(executor, "constraints");
    IPAlgorithm algorithm(context, std::make_shared<CorvelModellerFactory>(), holder);
    algorithm.SetInputData(input);
    // KIDNEY_BENCH_LIMIT: the run's time limit in seconds (0, the default: none).
    const char* limit = std::getenv("KIDNEY_BENCH_LIMIT");
    algorithm.SetTimer(std::make_shared<CustomTimer>(limit ? std::atoll(limit) : 0, std::time(nullptr)));

    std::string criteria;
    algorithm.SetSolvedListener([&](FinderAlgorithm&, double seconds) {
        char text[32];
        std::snprintf(text, sizeof text, " %.2f", seconds);
        criteria += text;
    });
    const auto start = std::chrono::steady_clock::now();
    algorithm.Run();
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::string values;
    for (const auto& row : algorithm.GetStrategy()->Manager().Constraints()) {
        char text[32];
        std::snprintf(text, sizeof text, " %.0f", row->Bound());
        values += text;
    }
    long nodes = 0, pricing = 0;
    {
        std::ifstream log(logFile);
        std::string line;
        static const std::regex figures("Branch and price: ([0-9]+) nodes, ([0-9]+) pricing calls");
        while (std::getline(log, line)) {
            std::smatch m;
            if (std::regex_search(line, m, figures)) {
                nodes += std::stol(m[1].str());
                pricing += std::stol(m[2].str());
            }
        }
    }
    if (!keep) std::remove(logFile.c_str());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%4d pairs chain %d seed %u  %s  seconds per criterion%s  total %.2f s  peak %.0f MB  values%s  "
                "nodes %ld  pricing calls %ld\n",
                pairs, chainLength, seed, context->GetUseColumnGeneration() ? "column generation" : "enumeration",
                criteria.c_str(), total, usage.ru_maxrss / 1024.0, values.c_str(), nodes, pricing);
    std::fflush(stdout);
}

void RunInChild(int pairs, int chainLength, const std::string& mode, unsigned seed) {
    const pid_t child = fork();
    if (child == 0) {
        int status = 0;
        try {
            RunOne(pairs, chainLength, mode, seed);
        } catch (const std::exception& e) {
            std::printf("%4d pairs chain %d seed %u  failed: %s\n", pairs, chainLength, seed, e.what());
            status = 1;
        }
        std::fflush(stdout);
        std::_Exit(status);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (chdir(KIDNEY_SOURCE_DIR) != 0) {
        std::perror(KIDNEY_SOURCE_DIR);
        return 1;
    }
    std::printf("criteria: quick_effective size pairwise backarc weight (shipped configuration)\n");
    std::fflush(stdout);
    if (argc >= 3) {
        RunInChild(std::atoi(argv[1]), std::atoi(argv[2]), argc >= 4 ? argv[3] : "default",
                   argc >= 5 ? static_cast<unsigned>(std::atoi(argv[4])) : 1u);
        return 0;
    }
    for (int chain : {1, 2}) {
        for (int pairs : {500, 1000, 2000}) {
            RunInChild(pairs, chain, "default", 1);
        }
    }
    return 0;
}
