#ifndef KIDNEY_BENCH_CRITERIA_RUN_H
#define KIDNEY_BENCH_CRITERIA_RUN_H

// What the benchmarks share: one timed run of the criteria list on a pool,
// the peak memory so far, and each pool in a child process of its own so
// that its peak memory is its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "CorvelModellerFactory.h"
#include "DynamicIterationHolder.h"
#include "IPAlgorithm.h"
#include "IPStrategy.h"
#include "LuaExecutor.h"
#include "algorithm/FinderAlgorithm.h"
#include "frame/AlgorithmContext.h"
#include "frame/CustomTimer.h"
#include "input/InputData.h"
#include "model/KidneyConstraint.h"

struct CriteriaRun {
    std::shared_ptr<IPAlgorithm> algorithm;
    std::string secondsPerCriterion;  // " 0.12 3.40 ..."
    std::string values;               // every criterion's bound, " 55 120 ..."
    double totalSeconds = 0.0;
};

// Runs the criteria scripts of constraints/ on the pool with the context's
// settings.  KIDNEY_BENCH_LIMIT: the run's time limit in seconds (0, the
// default: none).
inline CriteriaRun RunCriteria(const std::shared_ptr<AlgorithmContext>& context,
                               const std::shared_ptr<InputData>& input) {
    CriteriaRun run;
    auto holder = std::make_shared<DynamicIterationHolder>();
    holder->Load(std::make_shared<LuaExecutor>(), "constraints");
    run.algorithm = std::make_shared<IPAlgorithm>(context, std::make_shared<CorvelModellerFactory>(), holder);
    run.algorithm->SetInputData(input);
    const char* limit = std::getenv("KIDNEY_BENCH_LIMIT");
    run.algorithm->SetTimer(std::make_shared<CustomTimer>(limit ? std::atoll(limit) : 0, std::time(nullptr)));
    run.algorithm->SetSolvedListener([&run](FinderAlgorithm&, double seconds) {
        char text[32];
        std::snprintf(text, sizeof text, " %.2f", seconds);
        run.secondsPerCriterion += text;
    });
    const auto start = std::chrono::steady_clock::now();
    run.algorithm->Run();
    run.totalSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& row : run.algorithm->GetStrategy()->Manager().Constraints()) {
        char text[32];
        std::snprintf(text, sizeof text, " %.0f", row->Bound());
        run.values += text;
    }
    return run;
}

// The process's peak resident memory so far, in MB.
inline double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Runs one pool in a child process; label starts every line it prints on a
// failure or a signal.
// KIDNEY_BENCH_IN_PROCESS set: no child (for heaptrack and the like, which
// follow one process).
inline void RunInChild(const std::string& label, const std::function<void()>& run) {
    std::fflush(stdout);
    if (std::getenv("KIDNEY_BENCH_IN_PROCESS")) {
        try {
            run();
        } catch (const std::exception& e) {
            std::printf("%s  failed: %s\n", label.c_str(), e.what());
        }
        std::fflush(stdout);
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        int status = 0;
        try {
            run();
        } catch (const std::exception& e) {
            std::printf("%s  failed: %s\n", label.c_str(), e.what());
            status = 1;
        }
        std::fflush(stdout);
        std::_Exit(status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        std::printf("%s  died: signal %d\n", label.c_str(), WTERMSIG(status));
        std::fflush(stdout);
    }
}

// "PAIRS pairs chain CHAIN seed SEED", the start of every line of a pool.
inline std::string PoolLabel(int pairs, int chainLength, unsigned seed) {
    char text[64];
    std::snprintf(text, sizeof text, "%4d pairs chain %d seed %u", pairs, chainLength, seed);
    return text;
}

#endif
