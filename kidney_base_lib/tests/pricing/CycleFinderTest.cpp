// The pricing searches against the full enumeration, on generated pools
// with random duals, rays and rows of earlier criteria.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <random>
#include <set>

#include "PoolBuilder.h"
#include "PricingFakes.h"
#include "TestSupport.h"
#include "cycles/PricingCycleStrategy.h"
#include "frame/KidneyException.h"
#include "pricing/EfficientDepthFirstCycleFinder.h"
#include "pricing/JohnsonsCycleFinder.h"
#include "pricing/JohnsonsFarkasCycleFinder.h"
#include "pricing/RootFinder.h"
#include "test_support/ScopedMemoryLimit.h"

namespace {

// What a step that the deadline stops may allocate beyond the memory the
// process holds: far more than it takes (the process holds under 300 MB of
// address space in all), far less than the machine has, which a step that
// missed the deadline would fill within seconds.
constexpr std::size_t kMemoryAllowance = std::size_t{512} << 20;

using KeySet = std::set<std::vector<int32_t>>;

std::vector<int32_t> KeyOf(const CycleEntry& entry) {
    std::vector<int32_t> key;
    for (int32_t p : entry.Participants()) {
        key.push_back(p);
        key.push_back(entry.KeyDonor(p));
    }
    return key;
}

// The keys of a result; fails on a column returned twice.
KeySet Keys(const CycleList& columns) {
    KeySet keys;
    for (const auto& entry : columns) {
        EXPECT_TRUE(keys.insert(KeyOf(*entry)).second) << "a column returned twice";
    }
    return keys;
}

struct PoolSetup {
    int cycle, chain, pairs, altruists;
    double repeated = 0.0;     // the chance that an arc is given again with another score
    double toAltruists = 0.0;  // the chance that a donor gives to another altruistic donor's node
};

struct Fixture {
    PoolBuilder pool;
    std::shared_ptr<AlgorithmContext> context = std::make_shared<AlgorithmContext>();
    std::shared_ptr<FakeObjective> objective = std::make_shared<FakeObjective>();
    std::shared_ptr<FakeAccessor> accessor;
    std::shared_ptr<AllCyclesList> all;

    Fixture(const PoolSetup& setup, unsigned seed) {
        std::mt19937 random(seed);
        pool = PoolBuilder::Random(random, setup.pairs, setup.altruists, 0.15, 0.2, setup.repeated, setup.toAltruists);
        pool.Build();
        context->SetMaxCycleSize(setup.cycle);
        context->SetAltruisticChainLength(setup.chain);
        context->pricingSteps = 0;
        context->farkasPricingSteps = 0;
        accessor = std::make_shared<FakeAccessor>(pool.list, pool.input, objective);
        accessor->AddRow(std::make_shared<FakeRow>(KidneyConstraint::GEQ, 0));
        accessor->AddRow(std::make_shared<FakeRow>(KidneyConstraint::LEQ, 1));
        accessor->AddRow(std::make_shared<FakeRow>(KidneyConstraint::GEQ, 1));
        accessor->Randomise(random);
        all = Enumerate(pool.list, pool.input, context);
    }

    KeySet Pricing() const {
        KeySet keys;
        for (int32_t i = 0; i < all->TotalNumberOfCycles(); ++i) {
            const auto entry = all->GetCycle(i);
            if (accessor->ReducedCost(entry, Transplants(*entry)) > accessor->Epsilon() && accessor->MayEnter(entry)) {
                keys.insert(KeyOf(*entry));
            }
        }
        return keys;
    }
    KeySet Farkas() const {
        KeySet keys;
        for (int32_t i = 0; i < all->TotalNumberOfCycles(); ++i) {
            const auto entry = all->GetCycle(i);
            if (accessor->FarkasValue(entry) > accessor->Epsilon() && accessor->MayEnter(entry)) {
                keys.insert(KeyOf(*entry));
            }
        }
        return keys;
    }
    template <typename Finder>
    PricingResult Price(RootFinder& roots) {
        Finder finder(pool.list, pool.input, context);
        return finder.Price(accessor, objective, roots);
    }
};

// Two give some arcs twice: each repeated match is a column of its own.
// The last two let donors give to altruistic donors' nodes: a chain passes
// through none of them.
const PoolSetup kSetups[] = {{3, 2, 40, 3},      {2, 1, 40, 3},           {4, 0, 25, 2},
                             {3, 3, 30, 3},      {4, 3, 22, 2},           {3, 2, 40, 3, 0.3},
                             {4, 3, 22, 2, 0.3}, {3, 2, 30, 4, 0.0, 0.4}, {4, 3, 22, 4, 0.0, 0.5}};

TEST(CycleFinderTest, UnlimitedSearchesReturnExactlyThePricedEntries) {
    for (const PoolSetup& setup : kSetups) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE("cycle " + std::to_string(setup.cycle) + " chain " + std::to_string(setup.chain) + " seed " +
                         std::to_string(seed));
            Fixture f(setup, seed);
            const KeySet priced = f.Pricing();
            const KeySet farkas = f.Farkas();
            ASSERT_FALSE(priced.empty());
            ASSERT_LT(priced.size(), static_cast<std::size_t>(f.all->TotalNumberOfCycles()));

            RootFinder roots(f.pool.list->GetParticipantCount());
            const auto johnson = f.Price<JohnsonsCycleFinder>(roots);
            EXPECT_TRUE(johnson.complete);
            EXPECT_EQ(Keys(*johnson.columns), priced);

            const auto depthFirst = f.Price<EfficientDepthFirstCycleFinder>(roots);
            EXPECT_TRUE(depthFirst.complete);
            EXPECT_EQ(Keys(*depthFirst.columns), priced);

            const auto ray = f.Price<JohnsonsFarkasCycleFinder>(roots);
            EXPECT_TRUE(ray.complete);
            EXPECT_EQ(Keys(*ray.columns), farkas);
            EXPECT_EQ(roots.ResumeRoot(), 0);
        }
    }
}

TEST(CycleFinderTest, RefusedColumnsAreSkippedAndDoNotCountTowardTheLimit) {
    Fixture f({3, 2, 40, 3}, 7);
    const KeySet all = f.Pricing();
    // Refuse every other priced column.
    bool refuse = true;
    for (int32_t i = 0; i < f.all->TotalNumberOfCycles(); ++i) {
        const auto entry = f.all->GetCycle(i);
        if (all.count(KeyOf(*entry)) && (refuse = !refuse)) {
            f.accessor->refused.insert(ColumnKey(*entry));
        }
    }
    const KeySet allowed = f.Pricing();
    ASSERT_GT(allowed.size(), 5u);
    ASSERT_LT(allowed.size(), all.size());

    RootFinder roots(f.pool.list->GetParticipantCount());
    EXPECT_EQ(Keys(*f.Price<JohnsonsCycleFinder>(roots).columns), allowed);
    EXPECT_EQ(Keys(*f.Price<EfficientDepthFirstCycleFinder>(roots).columns), allowed);
    roots.Clear();
    f.context->pricingSteps = 5;
    for (const auto& result : {f.Price<JohnsonsCycleFinder>(roots), f.Price<EfficientDepthFirstCycleFinder>(roots)}) {
        EXPECT_FALSE(result.complete);
        const KeySet found = Keys(*result.columns);
        EXPECT_EQ(found.size(), 5u);
        for (const auto& key : found) {
            EXPECT_TRUE(allowed.count(key));
        }
    }
}

TEST(CycleFinderTest, StepLimitStopsAndJohnsonResumesAtTheStoppingRoot) {
    Fixture f({3, 2, 40, 3}, 11);
    const KeySet priced = f.Pricing();
    f.context->pricingSteps = 1;
    f.context->farkasPricingSteps = 1;
    RootFinder roots(f.pool.list->GetParticipantCount());

    const auto first = f.Price<JohnsonsCycleFinder>(roots);
    ASSERT_EQ(first.columns->size(), 1u);
    EXPECT_FALSE(first.complete);
    EXPECT_TRUE(priced.count(KeyOf(*first.columns->front())));
    // Found from its smallest participant, where the next call starts again.
    const int32_t stop = first.columns->front()->Participants().Front();
    EXPECT_EQ(roots.ResumeRoot(), stop);
    const auto again = f.Price<JohnsonsCycleFinder>(roots);
    EXPECT_EQ(KeyOf(*again.columns->front()), KeyOf(*first.columns->front()));

    // The Farkas search reads the resume root but never moves it.
    roots.SetResumeRoot(stop + 1);
    const auto ray = f.Price<JohnsonsFarkasCycleFinder>(roots);
    EXPECT_EQ(ray.columns->size(), 1u);
    EXPECT_FALSE(ray.complete);
    EXPECT_EQ(roots.ResumeRoot(), stop + 1);

    // A complete call from a resume root above 0 wraps round and still finds
    // every column once; the resume root stays.
    f.context->pricingSteps = 0;
    const auto wrapped = f.Price<JohnsonsCycleFinder>(roots);
    EXPECT_TRUE(wrapped.complete);
    EXPECT_EQ(Keys(*wrapped.columns), priced);
    EXPECT_EQ(roots.ResumeRoot(), stop + 1);

    // A depth-first call stopped by its limit is incomplete too.
    f.context->pricingSteps = 1;
    RootFinder fresh(f.pool.list->GetParticipantCount());
    const auto depthFirst = f.Price<EfficientDepthFirstCycleFinder>(fresh);
    EXPECT_EQ(depthFirst.columns->size(), 1u);
    EXPECT_FALSE(depthFirst.complete);
}

// The search for every column above a floor below 0: exactly the columns
// a floor lets through (refused ones skipped), whatever the step setting;
// more than its limit end it incomplete.
TEST(CycleFinderTest, PriceAboveListsEveryColumnAboveTheFloor) {
    for (const PoolSetup& setup : kSetups) {
        for (const double floor : {-0.3, -1.5, -1e9}) {
            SCOPED_TRACE("cycle " + std::to_string(setup.cycle) + " chain " + std::to_string(setup.chain) + " floor " +
                         std::to_string(floor));
            Fixture f(setup, 5);
            f.context->pricingSteps = 1;
            f.accessor->refused.insert(ColumnKey(*f.all->GetCycle(0)));
            KeySet above;
            for (int32_t i = 0; i < f.all->TotalNumberOfCycles(); ++i) {
                const auto entry = f.all->GetCycle(i);
                if (f.accessor->ReducedCost(entry, Transplants(*entry)) > floor && f.accessor->MayEnter(entry)) {
                    above.insert(KeyOf(*entry));
                }
            }
            ASSERT_GT(above.size(), f.Pricing().size());
            if (floor == -1e9) {
                EXPECT_EQ(above.size(), static_cast<std::size_t>(f.all->TotalNumberOfCycles() - 1));
            }
            JohnsonsCycleFinder finder(f.pool.list, f.pool.input, f.context);
            const auto all = finder.PriceAbove(f.accessor, f.objective, floor, 0);
            EXPECT_TRUE(all.complete);
            EXPECT_EQ(Keys(*all.columns), above);
            const auto exact = finder.PriceAbove(f.accessor, f.objective, floor, static_cast<int>(above.size()));
            EXPECT_TRUE(exact.complete);
            EXPECT_EQ(exact.columns->size(), above.size());
            const auto cut = finder.PriceAbove(f.accessor, f.objective, floor, static_cast<int>(above.size()) - 1);
            EXPECT_FALSE(cut.complete);
        }
    }
}

// A column whose reduced cost is known by its key is tested without its
// entry: every closed path with one donor per step is asked by its key in
// stored order, a known failure leaves the column out (here one that the
// duals would let through, to show the key was used), and anything not
// known is built and tested as before.  The ray's search asks nothing.
TEST(CycleFinderTest, ColumnsKnownByTheirKeyAreTestedWithoutTheirEntry) {
    for (const PoolSetup& setup : kSetups) {
        SCOPED_TRACE("cycle " + std::to_string(setup.cycle) + " chain " + std::to_string(setup.chain));
        Fixture f(setup, 9);
        const double floor = -0.5;
        KeySet above;
        KeySet single;  // the columns of one donor per step: asked by key
        for (int32_t i = 0; i < f.all->TotalNumberOfCycles(); ++i) {
            const auto entry = f.all->GetCycle(i);
            const double reducedCost = f.accessor->ReducedCost(entry, Transplants(*entry));
            if (reducedCost > floor) above.insert(KeyOf(*entry));
            std::vector<int32_t> order;
            entry->Participants().ToList(order);
            bool oneDonorEach = true;
            for (std::size_t k = 0; k < order.size(); ++k) {
                oneDonorEach &= f.pool.list->GetMatches(order[k], order[(k + 1) % order.size()]).size() == 1;
            }
            if (oneDonorEach) single.insert(KeyOf(*entry));
            if (i % 2 == 0) f.accessor->known[KeyOf(*entry)] = reducedCost;  // the others are not known
        }
        // A column of one donor per step above the floor, known as failing.
        KeySet candidates;
        std::set_intersection(above.begin(), above.end(), single.begin(), single.end(),
                              std::inserter(candidates, candidates.begin()));
        ASSERT_GT(candidates.size(), 2u);
        const auto sabotaged = *std::next(candidates.begin(), static_cast<std::ptrdiff_t>(candidates.size() / 2));
        f.accessor->known[sabotaged] = floor - 1.0;
        KeySet expected = above;
        expected.erase(sabotaged);

        JohnsonsCycleFinder finder(f.pool.list, f.pool.input, f.context);
        const auto result = finder.PriceAbove(f.accessor, f.objective, floor, 0);
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(Keys(*result.columns), expected);
        // Asked: the columns the search offered, each by the key of its entry.
        const KeySet asked(f.accessor->asked.begin(), f.accessor->asked.end());
        EXPECT_TRUE(std::includes(single.begin(), single.end(), asked.begin(), asked.end()));
        EXPECT_TRUE(asked.count(sabotaged));

        f.accessor->asked.clear();
        RootFinder roots(f.pool.list->GetParticipantCount());
        EXPECT_EQ(Keys(*f.Price<JohnsonsFarkasCycleFinder>(roots).columns), f.Farkas());
        EXPECT_TRUE(f.accessor->asked.empty());
    }
}

TEST(CycleFinderTest, MinimisingObjectiveIsNotPriced) {
    Fixture f({3, 2, 20, 2}, 3);
    f.objective = std::make_shared<FakeObjective>(IPObjective::MIN);
    RootFinder roots(f.pool.list->GetParticipantCount());
    for (const auto& result : {f.Price<JohnsonsCycleFinder>(roots), f.Price<EfficientDepthFirstCycleFinder>(roots)}) {
        EXPECT_TRUE(result.columns->empty());
        EXPECT_FALSE(result.complete);
    }
}

// The two-cycle 0-1 (and 1-2) with room to wander into 2: the cycle is met
// again after 2 is dropped, and returned once.
TEST(CycleFinderTest, DepthFirstReturnsAColumnOnceAndStoresExhaustedRoots) {
    PoolBuilder pool;
    pool.Donor(10, 0, 40).Donor(11, 1, 40).Donor(12, 2, 40);
    pool.Arc(10, 1, 1).Arc(11, 0, 1).Arc(11, 2, 1).Arc(12, 1, 1);
    pool.Build();
    auto context = std::make_shared<AlgorithmContext>();
    context->SetMaxCycleSize(4);
    context->pricingSteps = 2;
    auto objective = std::make_shared<FakeObjective>();
    auto accessor = std::make_shared<FakeAccessor>(pool.list, pool.input, objective);
    const int32_t a = pool.Patient(0), b = pool.Patient(1), c = pool.Patient(2);
    accessor->duals[static_cast<std::size_t>(a)] = 0.0;
    accessor->duals[static_cast<std::size_t>(b)] = 0.5;
    accessor->duals[static_cast<std::size_t>(c)] = 1.9;  // 1-2 does not price out
    RootFinder roots(3);
    LogCapture log;
    EfficientDepthFirstCycleFinder finder(pool.list, pool.input, context);
    const auto result = finder.Price(accessor, objective, roots);
    ASSERT_EQ(result.columns->size(), 1u);
    EXPECT_TRUE(result.complete);
    EXPECT_TRUE(result.columns->front()->Contains(a) && result.columns->front()->Contains(b));
    EXPECT_TRUE(log.Has("DEBUG", "Starting to price cycles...."));

    // Every root was searched to its end, so the next call skips them all
    // while the duals stay; a root whose dual dropped is searched again.
    EfficientDepthFirstCycleFinder next(pool.list, pool.input, context);
    const auto skipped = next.Price(accessor, objective, roots);
    EXPECT_TRUE(skipped.columns->empty());
    EXPECT_FALSE(skipped.complete);
    accessor->duals[static_cast<std::size_t>(b)] = 0.2;
    EfficientDepthFirstCycleFinder third(pool.list, pool.input, context);
    const auto again = third.Price(accessor, objective, roots);
    EXPECT_EQ(again.columns->size(), 1u);
    EXPECT_FALSE(roots.HasDual(a) && !roots.HasDual(b));
}

TEST(CycleFinderTest, DepthFirstNeedsParticipants) {
    PoolBuilder pool;
    pool.Donor(10, 0, 40);
    pool.Build();
    auto context = std::make_shared<AlgorithmContext>();
    auto objective = std::make_shared<FakeObjective>();
    auto accessor = std::make_shared<FakeAccessor>(pool.list, pool.input, objective);
    RootFinder roots(0);
    EfficientDepthFirstCycleFinder finder(pool.list, pool.input, context);
    EXPECT_THROW(
        {
            try {
                finder.Price(accessor, objective, roots);
            } catch (const KidneyException& e) {
                EXPECT_STREQ(e.what(), "You appear to have no participants");
                throw;
            }
        },
        KidneyException);
}

TEST(RootFinderTest, SkipsUntilTheDualDropsByMoreThanEpsilon) {
    struct Accessor : FakeAccessor {
        using FakeAccessor::FakeAccessor;
        double Epsilon() override { return 0.2; }
    };
    PoolBuilder pool;
    pool.Donor(10, 0, 40).Donor(11, 1, 40).Arc(10, 1, 1).Arc(11, 0, 1);
    pool.Build();
    Accessor accessor(pool.list, pool.input, nullptr);
    RootFinder roots(2);
    EXPECT_FALSE(roots.CanSkipRoot(accessor, 0));
    roots.SetDual(0, 5.0);
    accessor.duals[0] = 4.9;
    EXPECT_TRUE(roots.CanSkipRoot(accessor, 0));
    accessor.duals[0] = 4.7;
    EXPECT_FALSE(roots.CanSkipRoot(accessor, 0));
    EXPECT_FALSE(roots.HasDual(0));
    roots.SetDual(1, 1.0);
    roots.SetResumeRoot(1);
    roots.Clear();
    EXPECT_FALSE(roots.HasDual(1));
    EXPECT_EQ(roots.ResumeRoot(), 0);
}

TEST(PricingCycleStrategyTest, ChoosesTheSearchAndTakesTheDualSnapshot) {
    Fixture f({3, 2, 30, 2}, 5);
    const KeySet priced = f.Pricing();
    PricingCycleStrategy strategy(f.pool.list, f.pool.input, f.context);
    strategy.StartPricing();
    EXPECT_EQ(Keys(*strategy.FindColumns(f.accessor, f.objective).columns), priced);

    // Depth-first mode: the first call after the switch stores every dual
    // first, so with the same duals every root is skipped.
    strategy.pricingMode = 0;
    strategy.ResetPricingMode();
    const auto skipped = strategy.FindColumns(f.accessor, f.objective);
    EXPECT_TRUE(skipped.columns->empty());
    EXPECT_FALSE(skipped.complete);

    // An infeasible programme is priced from the ray, whatever the mode.
    f.accessor->infeasible = true;
    EXPECT_EQ(Keys(*strategy.FindColumns(f.accessor, f.objective).columns), f.Farkas());
    EXPECT_EQ(f.accessor->rayCalls, 1);
}

// Past the run's deadline every search stops before its next root: nothing
// it returns counts as complete, whichever search the strategy chooses.
TEST(PricingCycleStrategyTest, ASearchPastTheDeadlineIsNeverComplete) {
    Fixture f({3, 2, 30, 2}, 5);
    PricingCycleStrategy strategy(f.pool.list, f.pool.input, f.context);
    strategy.StartPricing();
    strategy.SetDeadline(Deadline::In(0.0));
    const struct {
        const char* name;
        int mode;
        bool infeasible;
    } searches[] = {{"Johnson", 1, false}, {"depth-first", 0, false}, {"Farkas", 1, true}};
    for (const auto& search : searches) {
        SCOPED_TRACE(search.name);
        strategy.pricingMode = search.mode;
        f.accessor->infeasible = search.infeasible;
        const auto result = strategy.FindColumns(f.accessor, f.objective);
        EXPECT_FALSE(result.complete);
        EXPECT_TRUE(result.columns->empty());
    }
    // A later deadline leaves the search whole.
    strategy.SetDeadline(Deadline::In(3600.0));
    strategy.pricingMode = 1;
    f.accessor->infeasible = false;
    const auto whole = strategy.FindColumns(f.accessor, f.objective);
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(Keys(*whole.columns), f.Pricing());
}

// Parallel matches make one closed path 10^12 columns (each donor gives its
// match 10,000 times): a search whose deadline passes while it makes them
// stops there, incomplete, whichever search the strategy chooses.
TEST(PricingCycleStrategyTest, ASearchStopsInTheMiddleOfOnePathsDonorChoices) {
    const ScopedMemoryLimit memory(kMemoryAllowance);
    PoolBuilder pool;
    pool.Donor(5000, 1000, 40).Donor(5001, 1001, 40).Donor(5002, 1002, 40);
    for (int k = 0; k < 10000; ++k) {
        pool.Arc(5000, 1001, k % 50).Arc(5001, 1002, k % 30).Arc(5002, 1000, k % 20);
    }
    pool.Build();
    auto context = std::make_shared<AlgorithmContext>();
    context->SetMaxCycleSize(3);
    context->SetAltruisticChainLength(0);
    const auto objective = std::make_shared<FakeObjective>();
    for (const int mode : {1, 0}) {
        SCOPED_TRACE(mode == 1 ? "Johnson" : "depth-first");
        const auto accessor = std::make_shared<FakeAccessor>(pool.list, pool.input, objective);
        PricingCycleStrategy strategy(pool.list, pool.input, context);
        strategy.StartPricing();
        strategy.pricingMode = mode;
        strategy.SetDeadline(Deadline::In(0.05));
        const auto result = strategy.FindColumns(accessor, objective);
        EXPECT_FALSE(result.complete);
    }
}

}  // namespace
