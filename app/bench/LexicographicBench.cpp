// Runs the default criteria list "quick_effective:size:pairwise:backarc:weight"
// with the COIN-OR back-end on generated pools and prints, per pool, the
// entries enumerated, the seconds and the value of every criterion, the
// seconds of the whole run, the peak memory of the solves, then the seconds,
// size and peak memory of rendering the report (peltov1 XML; set
// KIDNEY_BENCH_REPORT to another "version.format", or to "none").  Not a
// test: run it from a Release build.
//
//   LexicographicBench                      pools of 100, 200 and 300 pairs,
//                                           cycle 3, chain 1 and 2
//   LexicographicBench PAIRS CHAIN [SEED]   one pool (cycle 3)
//
// Each pool runs in a child process so that its peak memory is its own.
// The criterion scripts are read from the repository's constraints/.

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
#include "cycles/AllCyclesList.h"
#include "CorvelModellerFactory.h"
#include "frame/CustomTimer.h"
#include "frame/DisplayContext.h"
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

void RunOne(int pairs, int chainLength, unsigned seed) {
    // KIDNEY_BENCH_LOG names a log file (every level) for a closer look.
    const char* logFile = std::getenv("KIDNEY_BENCH_LOG");
    Log::FileName = logFile ? logFile : "";
    Log::CurrentLevel = static_cast<int>(LogLevel::DEBUG);
    auto input = GeneratePool(pairs, seed);
    auto context = std::make_shared<AlgorithmContext>();
    context->SetMaxCycleSize(3);
    context->SetAltruisticChainLength(chainLength);
    // Every pool is solved as one integer programme, however many entries.
    context->SetColGenDetectorData(nullptr);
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
    std::string bySize;
    for (const auto& size : algorithm.GetCycleStrategy()->GetAllCycles()->CyclesBySize()) {
        bySize += " " + std::to_string(size.first) + ":" + std::to_string(size.second->size());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double solvePeak = usage.ru_maxrss / 1024.0;
    std::printf("%4d pairs chain %d seed %u  entries%s  seconds per criterion%s  total %.2f s  peak %.0f MB  values%s\n",
                pairs, chainLength, seed, bySize.c_str(), criteria.c_str(), total, solvePeak, values.c_str());
    std::fflush(stdout);

    const char* report = std::getenv("KIDNEY_BENCH_REPORT");
    const std::string layout = report ? report : "peltov1.xml";
    const auto dot = layout.find('.');
    if (layout == "none" || dot == std::string::npos) {
        return;
    }
    auto display = std::make_shared<DisplayContext>();
    display->SetTemplatesDir("templates");
    display->version = layout.substr(0, dot);
    display->SetFormat(layout.substr(dot + 1));
    display->maxCycleSize = 3;
    display->chainLength = chainLength;
    display->SetIdMapperManager(input->GetIdMapperManager());
    const auto renderStart = std::chrono::steady_clock::now();
    const std::string text = algorithm.Display(display);
    const double rendering = std::chrono::duration<double>(std::chrono::steady_clock::now() - renderStart).count();
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%4d pairs chain %d seed %u  report %s  %.2f s  %.0f MB of text  peak %.0f MB (%.2f x the solves')\n",
                pairs, chainLength, seed, layout.c_str(), rendering, text.size() / 1048576.0,
                usage.ru_maxrss / 1024.0, usage.ru_maxrss / 1024.0 / solvePeak);
    std::fflush(stdout);
}

void RunInChild(int pairs, int chainLength, unsigned seed) {
    const pid_t child = fork();
    if (child == 0) {
        int status = 0;
        try {
            RunOne(pairs, chainLength, seed);
        } catch (const std::exception& e) {
            std::printf("%4d pairs chain %d seed %u  failed: %s\n", pairs, chainLength, seed, e.what());
            status = 1;
        }
        std::fflush(stdout);
        std::_Exit(status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        std::printf("%4d pairs chain %d seed %u  died: signal %d\n", pairs, chainLength, seed, WTERMSIG(status));
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (chdir(KIDNEY_SOURCE_DIR) != 0) {
        std::perror(KIDNEY_SOURCE_DIR);
        return 1;
    }
    std::printf("criteria: quick_effective size pairwise backarc weight (COIN-OR back-end)\n");
    std::fflush(stdout);
    if (argc >= 3) {
        RunInChild(std::atoi(argv[1]), std::atoi(argv[2]), argc >= 4 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u);
        return 0;
    }
    for (int chain : {1, 2}) {
        for (int pairs : {100, 200, 300}) {
            RunInChild(pairs, chain, 1);
        }
    }
    return 0;
}
