// Runs the default criteria list "quick_effective:size:pairwise:backarc:weight"
// with the COIN-OR back-end on generated pools and prints, per pool, the
// entries enumerated, the seconds and the value of every criterion, the
// seconds of the whole run, the peak memory of the solves, then the seconds,
// size and peak memory of writing the report to a file, as the program does
// (peltov1 XML; set KIDNEY_BENCH_REPORT to another "version.format", or to
// "none"; the file is KIDNEY_BENCH_OUTPUT, or a temporary file removed
// afterwards; KIDNEY_BENCH_THREADS sets the threads that render the
// listing).  Not a test: run it from a Release build.
//
//   LexicographicBench                      pools of 100, 200 and 300 pairs,
//                                           cycle 3, chain 1 and 2
//   LexicographicBench PAIRS CHAIN [SEED]   one pool (cycle 3)
//
// Each pool runs in a child process so that its peak memory is its own.
// The criterion scripts are read from the repository's constraints/.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "CriteriaRun.h"
#include "GeneratedPool.h"
#include "cycles/AllCyclesList.h"
#include "cycles/PricingCycleStrategy.h"
#include "frame/AllocatorSettings.h"
#include "frame/AlgorithmContext.h"
#include "frame/DisplayContext.h"
#include "frame/Log.h"
#include "report/CycleListingDictionary.h"
#include "report/FileOutputHandler.h"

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
    const CriteriaRun run = RunCriteria(context, input);
    IPAlgorithm& algorithm = *run.algorithm;

    std::string bySize;
    for (const auto& size : algorithm.GetCycleStrategy()->GetAllCycles()->CyclesBySize()) {
        bySize += " " + std::to_string(size.first) + ":" + std::to_string(size.second->size());
    }
    const double solvePeak = PeakMegabytes();
    std::printf("%s  entries%s  seconds per criterion%s  total %.2f s  peak %.0f MB  values%s\n",
                PoolLabel(pairs, chainLength, seed).c_str(), bySize.c_str(), run.secondsPerCriterion.c_str(),
                run.totalSeconds, solvePeak, run.values.c_str());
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
    const char* named = std::getenv("KIDNEY_BENCH_OUTPUT");
    const std::string file =
        named ? named : "/tmp/kidney_bench_report_" + std::to_string(getpid()) + "." + layout.substr(dot + 1);
    // KIDNEY_BENCH_THREADS: the threads that render the listing (default:
    // as the program does).
    if (const char* threads = std::getenv("KIDNEY_BENCH_THREADS")) {
        CycleListingDictionary::SetRendering(std::atoi(threads), 1024);
    }
    FileOutputHandler handler(file, display);
    handler.SetAlgorithm(run.algorithm);
    const auto renderStart = std::chrono::steady_clock::now();
    handler.Output();
    const double rendering = std::chrono::duration<double>(std::chrono::steady_clock::now() - renderStart).count();
    const double peak = PeakMegabytes();
    struct stat written {};
    const double megabytes = stat(file.c_str(), &written) == 0 ? written.st_size / 1048576.0 : 0.0;
    if (!named) {
        unlink(file.c_str());
    }
    std::printf("%s  report %s  %.2f s  %.0f MB of text  peak %.0f MB (%.2f x the solves')\n",
                PoolLabel(pairs, chainLength, seed).c_str(), layout.c_str(), rendering, megabytes, peak,
                peak / solvePeak);
    std::fflush(stdout);
}

void RunPool(int pairs, int chainLength, unsigned seed) {
    RunInChild(PoolLabel(pairs, chainLength, seed), [=] { RunOne(pairs, chainLength, seed); });
}

}  // namespace

int main(int argc, char** argv) {
    AllocatorSettings::Apply();
    if (chdir(KIDNEY_SOURCE_DIR) != 0) {
        std::perror(KIDNEY_SOURCE_DIR);
        return 1;
    }
    std::printf("criteria: quick_effective size pairwise backarc weight (COIN-OR back-end)\n");
    std::fflush(stdout);
    if (argc >= 3) {
        RunPool(std::atoi(argv[1]), std::atoi(argv[2]), argc >= 4 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u);
        return 0;
    }
    for (int chain : {1, 2}) {
        for (int pairs : {100, 200, 300}) {
            RunPool(pairs, chain, 1);
        }
    }
    return 0;
}
