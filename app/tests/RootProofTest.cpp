// Forced branch and price against full enumeration on generated pools, with
// the root closed by reduced costs and with that proof refused for too many
// columns (the root then branches): every criterion's value the same.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "CriteriaRun.h"
#include "GeneratedPool.h"
#include "RootProof.h"
#include "frame/AlgorithmContext.h"
#include "frame/AppConfig.h"
#include "frame/Log.h"
#include "pricing/RandomSeed.h"

namespace {

struct Pool {
    int pairs, cycle, chain;
    unsigned seed;
};

// Settings the proof must hold under, one per pool in turn.
void Vary(AlgorithmContext& context, int variant) {
    switch (variant % 4) {
        case 1:
            context.SetSolver(AlgorithmContext::CPLEX);
            break;
        case 2:
            context.pricingSteps = 1;
            context.farkasPricingSteps = 1;
            break;
        case 3:
            context.strongBranchingCandidates = 3;
            break;
        default:
            break;
    }
}

std::string Values(const Pool& pool, int variant, bool forced) {
    auto context = std::make_shared<AlgorithmContext>();
    AppConfig("config/app_config.json").FillAlgorithmContext(context);
    context->SetMaxCycleSize(pool.cycle);
    context->SetAltruisticChainLength(pool.chain);
    Vary(*context, variant);
    if (!forced) {
        context->SetColGenDetectorData(nullptr);
        return RunCriteria(context, GeneratePool(pool.pairs, pool.seed)).values;
    }
    context->SetUseColumnGeneration(true);
    // Branch and price draws its start columns from the pool's seed too, so
    // that a failure repeats.
    RandomSeed::Fix(pool.seed);
    const std::string values = RunCriteria(context, GeneratePool(pool.pairs, pool.seed)).values;
    RandomSeed::Release();
    return values;
}

int Count(const std::string& file, const std::string& text) {
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos;
    return count;
}

TEST(RootProofTest, BranchAndPriceWithAndWithoutTheProofReachesTheEnumeratedOptima) {
    ASSERT_EQ(chdir(KIDNEY_SOURCE_DIR), 0);
    const std::string log = "/tmp/RootProofTest." + std::to_string(getpid()) + ".log";
    Log::FileName = log;
    Log::CurrentLevel = static_cast<int>(LogLevel::INFO);
    const int shipped = RootProof::ColumnLimit();
    const Pool pools[] = {{60, 3, 1, 1}, {60, 3, 2, 2}, {80, 3, 2, 3}, {100, 3, 1, 4}, {70, 2, 0, 5},  {70, 2, 2, 6},
                          {50, 4, 0, 7}, {50, 4, 3, 8}, {90, 3, 0, 9}, {40, 4, 2, 10}, {80, 2, 1, 11}, {60, 3, 3, 12}};
    int variant = 0;
    for (const Pool& pool : pools) {
        ++variant;
        SCOPED_TRACE(std::to_string(pool.pairs) + " pairs, cycle " + std::to_string(pool.cycle) + ", chain " +
                     std::to_string(pool.chain) + ", seed " + std::to_string(pool.seed) + ", variant " +
                     std::to_string(variant % 4));
        const std::string expected = Values(pool, variant, false);
        // 2,000: the programme's own columns are solved first past 200.
        for (const int limit : {shipped, 2000, 20}) {
            RootProof::SetColumnLimit(limit);
            EXPECT_EQ(Values(pool, variant, true), expected) << "proof limit " << limit;
        }
        RootProof::SetColumnLimit(shipped);
    }
    // Both ways were taken.
    EXPECT_GT(Count(log, "Reduced-cost proof at the root: the root is closed"), 0);
    EXPECT_GT(Count(log, "Reduced-cost proof at the root: more than 20 columns"), 0);
    EXPECT_GT(Count(log, "columns, the programme's columns"), 0);
    std::remove(log.c_str());
}

}  // namespace
