// The criteria: script files found, script criteria and the built-in one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "frame/AlgorithmContext.h"
#include "BoundsCalculator.h"
#include "ConstraintFinder.h"
#include "cycles/CycleListUtils.h"
#include "matching/DataStore.h"
#include "matching/DirectPairwiseAlgorithm.h"
#include "DynamicIPIteration.h"
#include "DynamicIterationHolder.h"
#include "EffectiveIteration.h"
#include "algorithm/ExchangeData.h"
#include "algorithm/FinderContext.h"
#include "IpTestSupport.h"
#include "frame/KidneyException.h"
#include "MaxEffectivePairwiseConstraint.h"
#include "matching/PairwiseAlgorithm.h"
#include "PoolBuilder.h"
#include "cycles/PricingCycleStrategy.h"
#include "TestSupport.h"

namespace {

// Runs the call and returns the message of a KidneyException it throws, or an empty string if it
// returns normally. Other exception types propagate.
std::string Message(const std::function<void()>& call) {
    try {
        call();
    } catch (const KidneyException& e) {
        return e.what();
    }
    return "";
}

TEST(DynamicIterationHolderTest, OneIterationPerScriptFileInAnyCase) {
    TempDir dir;
    // These files differ in extension case, have an empty stem, carry an inner dot, or are not
    // scripts at all. Only names ending in .lua in any case become iterations, each named by its
    // lower-cased stem.
    for (const char* name : {"Size.LUA", "weight.lua", "notes.txt", ".lua", "a.b.lua", "README"}) {
        dir.Write(name, "");
    }
    std::filesystem::create_directory(dir.Path() + "/folder.lua");
    DynamicIterationHolder holder;
    // Reported paths are the directory string exactly as passed, trailing slash included, followed
    // by the file name.
    holder.Load(std::make_shared<LuaExecutor>(), dir.Path() + "/");
    std::set<std::pair<std::string, std::string>> found;
    for (const auto& iteration : holder.Iterations()) {
        found.emplace(iteration->Name(), iteration->Path());
    }
    const std::string d = dir.Path() + "/";
    // The listing does not look at the entry's type: a folder counts too.
    EXPECT_EQ(found, (std::set<std::pair<std::string, std::string>>{{"size", d + "Size.LUA"},
                                                                    {"weight", d + "weight.lua"},
                                                                    {"", d + ".lua"},
                                                                    {"a.b", d + "a.b.lua"},
                                                                    {"folder", d + "folder.lua"}}));
}

TEST(DynamicIterationHolderTest, AMissingDirectoryIsReported) {
    // A missing directory is both logged at ERROR and thrown, with the same text.
    LogCapture log;
    DynamicIterationHolder holder;
    EXPECT_EQ(Message([&] { holder.Load(std::make_shared<LuaExecutor>(), "/no/such/constraints"); }),
              "Problems loading constraints when opening directory /no/such/constraints");
    EXPECT_TRUE(log.Has("ERROR", "Problems loading constraints when opening directory /no/such/constraints"));
    TempDir empty;
    // An existing but empty directory, given without a trailing slash, loads without error and
    // yields no iterations.
    holder.Load(std::make_shared<LuaExecutor>(), empty.Path());
    EXPECT_TRUE(holder.Iterations().empty());
}

// A two-way exchange 1-2, a three-cycle 1-2-3 and an altruistic donor who
// gives to 3, with the run objects a criterion needs.
struct RunObjects {
    // The store is built over the strategy, then the strategy and the modeller are given that
    // store, so all three share one store.
    RunObjects() {
        pool.Donor(11, 1, 40).Donor(12, 2, 50).Donor(13, 3, 60).Donor(20, 20, 30, true);
        pool.Arc(11, 2, 10).Arc(12, 1, 20).Arc(12, 3, 5).Arc(13, 1, 7).Arc(20, 3, 9);
        pool.Build();
        strategy = std::make_shared<PricingCycleStrategy>(pool.list, pool.input, context);
        store = std::make_shared<DataStore>(pool.input, pool.list, strategy, context);
        strategy->SetDataStore(store);
        modeller->SetDataStore(store);
        modeller->SetBoundsCalculator(std::make_shared<BoundsCalculator>());
    }
    // Each call builds a new ExchangeData over the same input, list and strategy.
    ExchangeData Data() const { return ExchangeData(pool.input, pool.list, strategy); }

    PoolBuilder pool;
    std::shared_ptr<AlgorithmContext> context = std::make_shared<AlgorithmContext>();
    std::shared_ptr<PricingCycleStrategy> strategy;
    std::shared_ptr<DataStore> store;
    // This is the modeller iterations are given. The tests check that Get returns a clone of it
    // and leaves this one without rows.
    std::shared_ptr<EmptyModeller> modeller = std::make_shared<EmptyModeller>();
};

TEST(DynamicIPIterationTest, GetConfiguresAFreshCloneUnderTheEarlierRows) {
    TempDir dir;
    RunObjects run;
    // The iteration is given the name "Size" and reports it lower-cased, as "size".
    DynamicIPIteration iteration(std::make_shared<LuaExecutor>(), dir.Write("Size.lua", CriterionScript("d", "1")),
                                 "Size");
    EXPECT_EQ(iteration.Name(), "size");
    KidneyConstraintList rows{std::make_shared<MaxEffectivePairwiseConstraint>(1)};
    // Get throws until SetModeller has been called.
    EXPECT_EQ(Message([&] { iteration.Get(run.Data(), rows, "a, b", run.context); }),
              "You must set the AlgorithmModeller before calling Get on an iteration");
    iteration.SetModeller(run.modeller);
    iteration.Load();
    const auto solver =
        std::dynamic_pointer_cast<AlgorithmModeller>(iteration.Get(run.Data(), rows, "a, b", run.context));
    ASSERT_NE(solver, nullptr);
    EXPECT_NE(solver, run.modeller);
    // The clone carries the finder name passed to Get, the script's limit of 3 as its maximum
    // cycle size, exactly the earlier rows, and an objective named from the sense and the
    // criterion.
    EXPECT_EQ(solver->GetFinderContext()->Name(), "a, b");
    EXPECT_EQ(solver->GetFinderContext()->MaxCycleSize(), 3);
    EXPECT_EQ(solver->Constraints(), rows);
    EXPECT_EQ(solver->GetObjective()->Name(), "MaxSizeObjective");
    EXPECT_EQ(solver->GetDataStore(), run.store);
    EXPECT_EQ(solver->GetInputData(), run.pool.input);
    EXPECT_TRUE(run.modeller->Constraints().empty());
    EXPECT_EQ(iteration.Description(), "d");

    // CreateObjective refuses an ExchangeData whose input data is null.
    EXPECT_EQ(Message([&] { iteration.CreateObjective(ExchangeData(nullptr, run.pool.list, run.strategy)); }),
              "You must set the InputData parameter before calling Get");
}

TEST(DynamicIPIterationTest, AMinimisingCriterionCannotRunUnderColumnGeneration) {
    TempDir dir;
    RunObjects run;
    DynamicIPIteration iteration(std::make_shared<LuaExecutor>(),
                                 dir.Write("min.lua", CriterionScript("d", "1", "IPObjective.MIN")), "min");
    iteration.SetModeller(run.modeller);
    KidneyConstraintList rows;
    EXPECT_NE(iteration.Get(run.Data(), rows, "", run.context), nullptr);
    // A minimising script is accepted by Get until column generation is switched on in the context
    // passed to it. The refusal then throws without logging anything.
    run.context->SetUseColumnGeneration(true);
    LogCapture log;
    EXPECT_EQ(Message([&] { iteration.Get(run.Data(), rows, "", run.context); }),
              "You cannot use a constraint with a minimisation objective whilst using column generation");
    EXPECT_EQ(log.Text(), "");
}

TEST(DynamicIPIterationTest, ResultBecomesARowWithTheScriptsBoundAndDirection) {
    TempDir dir;
    RunObjects run;
    // These bound and op definitions follow CriterionScript's own. In Lua the later definition
    // replaces the earlier one, so the row gets 7.5 and LEQ instead of the summed coefficients and
    // GEQ.
    const std::string path = dir.Write("half.lua", CriterionScript("d", "1") +
                                                       "function bound(holder) return 7.5 end\n"
                                                       "function op() return KidneyConstraint.LEQ end\n");
    DynamicIPIteration iteration(std::make_shared<LuaExecutor>(), path, "half");
    iteration.Load();
    KidneyConstraintList rows;
    LogCapture log;
    // ProcessResult appends one row named after the iteration, with the script's bound and
    // direction, and logs the bound at DEBUG.
    iteration.ProcessResult(run.modeller, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->Bound(), 7.5);
    EXPECT_EQ(rows[0]->Op(), KidneyConstraint::LEQ);
    EXPECT_EQ(rows[0]->Name(), "half");
    EXPECT_TRUE(log.Has("DEBUG", "Bound for iteration half is 7.5"));
}

TEST(DynamicIPIterationTest, PrimalBoundStartsFromThePairwiseResult) {
    TempDir dir;
    RunObjects run;
    // "bound" counts the result's entries; it fails on an empty result, so
    // the case that must not ask the script shows.
    const std::string path = dir.Write("count.lua", CriterionScript("d", "1") +
                                                        "function bound(holder)\n"
                                                        "  local n = holder:Result():size()\n"
                                                        "  if n == 0 then error('asked') end\n"
                                                        "  return n\n"
                                                        "end\n");
    DynamicIPIteration iteration(std::make_shared<LuaExecutor>(), path, "count");
    iteration.Load();
    // With no last result yet, the script's bound is evaluated on the pairwise result, which holds
    // one entry here. Afterwards the store's last result is that pairwise result.
    EXPECT_EQ(iteration.PrimalBound(run.store), 1.0);
    EXPECT_EQ(run.store->GetLastResult(), run.store->GetPairwiseResult());
    run.store->SetLastResult(std::make_shared<CycleList>());
    run.store->SetLastUnusedAltruistics(0);
    // An empty last result with zero unused altruistic donors yields 0 without calling the
    // script's bound, which would raise an error on an empty result.
    EXPECT_EQ(iteration.PrimalBound(run.store), 0.0);
    // DualBound comes from the script's dual function, which returns 100.
    EXPECT_EQ(iteration.DualBound(run.store), 100.0);
}

TEST(EffectiveIterationTest, MatchingLeavesARowOfEffectiveTwoWayExchanges) {
    RunObjects run;
    EffectiveIteration iteration;
    iteration.SetModeller(run.modeller);
    KidneyConstraintList rows;
    // Without column generation, Get returns a pairwise matching algorithm that carries the finder
    // name and the run's data store.
    auto solver = iteration.Get(run.Data(), rows, "quick", run.context);
    EXPECT_NE(std::dynamic_pointer_cast<PairwiseAlgorithm>(solver), nullptr);
    EXPECT_EQ(solver->GetFinderContext()->Name(), "quick");
    EXPECT_EQ(std::dynamic_pointer_cast<ExchangeAlgorithm>(solver)->GetDataStore(), run.store);
    std::dynamic_pointer_cast<ExchangeAlgorithm>(solver)->SetAlgorithmContext(run.context);
    solver->Run();
    // Before any last result is set, the built-in criterion's primal bound is -1.
    EXPECT_EQ(iteration.PrimalBound(run.store), -1.0);
    LogCapture log;
    iteration.ProcessResult(solver, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->Name(), "MaxEffectivePairwiseConstraint");
    // 1-2 (or the chain to 3): one exchange.
    EXPECT_EQ(rows[0]->Bound(), 1.0);
    // ProcessResult also stores the matching's own result as the store's pairwise result.
    EXPECT_EQ(run.store->GetPairwiseResult(), solver->InternalResult());
    EXPECT_TRUE(log.Has("DEBUG", "Effective number of pairwise exchanges (calculated using LEMON) is 1"));
    run.store->SetLastResult(solver->InternalResult());
    // Once the last result is the matching's, the primal bound is its one exchange and the dual
    // bound is 0.
    EXPECT_EQ(iteration.PrimalBound(run.store), 1.0);
    EXPECT_EQ(iteration.DualBound(run.store), 0.0);

    // With column generation on, the same iteration returns a DirectPairwiseAlgorithm instead.
    run.context->SetUseColumnGeneration(true);
    EXPECT_NE(std::dynamic_pointer_cast<DirectPairwiseAlgorithm>(iteration.Get(run.Data(), rows, "", run.context)),
              nullptr);
}

TEST(BoundsCalculatorTest, AsksTheCurrentIteration) {
    RunObjects run;
    BoundsCalculator bounds;
    // Without an iteration, asking for a bound throws. Once one is set, both bounds are taken from
    // it, giving the built-in criterion's -1 and 0 on a fresh store.
    EXPECT_THROW(bounds.PrimalBound(run.store), KidneyException);
    bounds.SetIteration(std::make_shared<EffectiveIteration>());
    EXPECT_EQ(bounds.PrimalBound(run.store), -1.0);
    EXPECT_EQ(bounds.DualBound(run.store), 0.0);
}

}  // namespace
