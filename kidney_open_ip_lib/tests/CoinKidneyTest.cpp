// The COIN-OR back-end: the programme it builds and how Cbc's answers and
// failures come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>

#include "CbcModel.hpp"
#include "OsiClpSolverInterface.hpp"

#include "frame/AlgorithmContext.h"
#include "CoinColumnFilter.h"
#include "CoinKidneyAlgorithm.h"
#include "CoinKidneyModel.h"
#include "CoinTestSupport.h"
#include "frame/CustomTimer.h"
#include "matching/DataStore.h"
#include "algorithm/FinderContext.h"
#include "frame/KidneyException.h"
#include "MaxEffectivePairwiseConstraint.h"
#include "PoolBuilder.h"
#include "cycles/PricingCycleStrategy.h"
#include "coin/StdoutSilencer.h"
#include "TestSupport.h"

namespace {

// Runs the call and returns the text of a KidneyException it throws, or an empty string if it
// returns normally; any other exception passes through to the test.
std::string Message(const std::function<void()>& call) {
    try {
        call();
    } catch (const KidneyException& e) {
        return e.what();
    }
    return "";
}

// Pairs 1-2 in a two-way exchange, a three-cycle 1-2-3, pair 4 who gives to
// 1 but receives from no one (in no cycle), and an altruistic donor 20 who
// gives to 3.  Columns: the two-cycle and the chain 20-3 (size 2), the
// three-cycle, then donor 20 unused.
struct Pool {
    // The context's chain length is set before the strategy is made from that same context, and
    // every model and algorithm below shares this one strategy, so column indices match the
    // strategy's cycle list.
    Pool() {
        pool.Donor(11, 1, 40).Donor(12, 2, 50).Donor(13, 3, 60).Donor(14, 4, 45).Donor(20, 20, 30, true);
        pool.Arc(11, 2, 10).Arc(12, 1, 20).Arc(12, 3, 5).Arc(13, 1, 7).Arc(14, 1, 3).Arc(20, 3, 9);
        pool.Build();
        context->SetAltruisticChainLength(1);
        strategy = std::make_shared<PricingCycleStrategy>(pool.list, pool.input, context);
    }

    // Each call builds a fresh model over the shared pool, so one Pool can serve several models;
    // the extra rows are added in the given order before Build, and the tests expect them after
    // the participant and donor rows.
    std::shared_ptr<CoinKidneyModel> Model(std::shared_ptr<IPObjective> objective,
                                           const std::vector<std::shared_ptr<KidneyConstraint>>& rows = {}) {
        auto model =
            std::make_shared<CoinKidneyModel>(pool.input, pool.list, context, FinderContext::Create("criteria", 3));
        model->SetCycleStrategy(strategy);
        model->SetObjective(std::move(objective));
        for (const auto& row : rows) model->AddConstraint(row);
        model->Build();
        return model;
    }

    // The algorithm takes the model's own finder context, so the name checked as "(COIN) criteria"
    // follows the finder context that Model creates.
    std::shared_ptr<CoinKidneyAlgorithm> Algorithm(std::shared_ptr<CoinKidneyModel> model) {
        auto algorithm = std::make_shared<CoinKidneyAlgorithm>();
        algorithm->SetData(pool.input, pool.list);
        algorithm->SetCycleStrategy(strategy);
        algorithm->SetFinderContext(model->GetFinderContext());
        algorithm->SetModel(std::move(model));
        return algorithm;
    }

    // Returns the index of the first matching cycle in the strategy's full list, or -1 if none
    // matches; the tests use that index as the model's column.
    int ColumnOf(const std::function<bool(const CycleEntry&)>& which) {
        const auto all = strategy->GetAllCycles();
        for (int i = 0; i < all->TotalNumberOfCycles(); ++i) {
            if (which(*all->GetCycle(i))) return i;
        }
        return -1;
    }

    PoolBuilder pool;
    std::shared_ptr<AlgorithmContext> context = std::make_shared<AlgorithmContext>();
    std::shared_ptr<PricingCycleStrategy> strategy;
};

// Each column is worth its entry's size.
std::shared_ptr<IPObjective> Size() {
    return std::make_shared<EntryObjective>([](const CycleEntry& e) { return e.Size(); });
}

TEST(CoinKidneyModelTest, RowsForParticipantsAltruisticDonorsAndEarlierCriteria) {
    Pool pool;
    auto effective = std::make_shared<MaxEffectivePairwiseConstraint>(1);
    // Four zero values, one per column, so the row has no non-zeros at all.
    auto empty = std::make_shared<ValuesRow>("empty", KidneyConstraint::GEQ, 0.0, std::vector<double>(4, 0.0));
    auto atMost = std::make_shared<ValuesRow>("at_most", KidneyConstraint::LEQ, 2.0, std::vector<double>{0, 0, 1, 0});
    // The capture starts before Model, because the warning is logged while Build loads the rows.
    LogCapture log;
    auto model = pool.Model(Size(), {effective, empty, atMost});

    EXPECT_EQ(empty->loads, 1);
    EXPECT_TRUE(log.Has("WARNING", "Constraint empty supplied with no non-zeros"));
    // Participants 1, 2, 3 and the altruistic donor's node; 4 has no row.
    const int p = 4;
    EXPECT_EQ(model->NumberOfColumns(), 4);
    // Four participant rows, two rows for the altruistic donor, and one row each for effective,
    // empty and at_most, 9 in all.
    EXPECT_EQ(model->NumberOfRows(), p + 2 + 3);
    EXPECT_EQ(model->ParticipantRow(pool.pool.Patient(4)), -1);
    // The largest double stands for a missing upper bound.
    const double inf = std::numeric_limits<double>::max();
    // Donor rows 4 and 5 bound the donor's columns to at most 1 and at least 1, so exactly one of
    // the chain and the unused column is chosen; row 6 is the effective row, and at_most keeps its
    // 2 as an upper bound.
    const std::vector<double> lower{0, 0, 0, 0, 0, 1, 1, 0, 0};
    const std::vector<double> upper{1, 1, 1, 1, 1, inf, inf, inf, 2};
    EXPECT_EQ(model->RowLower(), lower);
    EXPECT_EQ(model->RowUpper(), upper);

    // The chain uses its participants' rows and both rows of its donor.
    const int chain = pool.ColumnOf([](const CycleEntry& e) { return e.AltruisticCycle(); });
    const int three = pool.ColumnOf([](const CycleEntry& e) { return e.Size() == 3; });
    const auto& matrix = model->Matrix();
    EXPECT_EQ(matrix.getCoefficient(model->ParticipantRow(pool.pool.Patient(3)), chain), 1.0);
    EXPECT_EQ(matrix.getCoefficient(p, chain), 1.0);
    EXPECT_EQ(matrix.getCoefficient(p + 1, chain), 1.0);
    // ... and counts as one effective two-way exchange.
    EXPECT_EQ(matrix.getCoefficient(p + 2, chain), 1.0);
    EXPECT_EQ(matrix.getVectorSize(chain), 5);
    // The unused column holds both donor rows only.
    EXPECT_EQ(matrix.getCoefficient(p, 3), 1.0);
    EXPECT_EQ(matrix.getCoefficient(p + 1, 3), 1.0);
    EXPECT_EQ(matrix.getVectorSize(3), 2);
    // The earlier criteria's rows: the three-cycle holds the two-cycle 1-2,
    // so it is effective; it is in the LEQ row; the empty row has nothing.
    EXPECT_EQ(matrix.getCoefficient(p + 2, three), 1.0);
    EXPECT_EQ(matrix.getCoefficient(p + 4, three), 1.0);
    // The empty row was still loaded once (checked above), but it has a zero in every column.
    for (int column = 0; column < 4; ++column) EXPECT_EQ(matrix.getCoefficient(p + 3, column), 0.0);
    EXPECT_EQ(model->ObjectiveValues()[three], 3.0);
}

// Donor 10 is named for patients 1 and 2 and gives in both two-way
// exchanges 1-3 and 2-4: its row, after the altruistic rows and before the
// earlier criteria's, holds the two at most once.
TEST(CoinKidneyModelTest, ADonorNamedForTwoPatientsHasARow) {
    // Donor 10 appears twice with one id, so both two-way exchanges draw on the same donor.
    PoolBuilder pool;
    pool.Donor(10, 1, 40).Donor(10, 2, 40).Donor(30, 3, 40).Donor(40, 4, 40);
    pool.Arc(10, 3, 50).Arc(10, 4, 50).Arc(30, 1, 50).Arc(40, 2, 50).Build();
    auto context = std::make_shared<AlgorithmContext>();
    auto strategy = std::make_shared<PricingCycleStrategy>(pool.list, pool.input, context);
    auto model = std::make_shared<CoinKidneyModel>(pool.input, pool.list, context, FinderContext::Create("c", 3));
    model->SetCycleStrategy(strategy);
    model->SetObjective(Size());
    model->AddConstraint(std::make_shared<ValuesRow>("one", KidneyConstraint::GEQ, 1.0, std::vector<double>{1, 0}));
    model->Build();

    const int p = 4;
    EXPECT_EQ(model->DonorRowCount(), 1);
    // Four participant rows, one donor row and the criterion row.
    EXPECT_EQ(model->NumberOfRows(), p + 1 + 1);
    const double inf = std::numeric_limits<double>::max();
    EXPECT_EQ(model->RowLower(), (std::vector<double>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(model->RowUpper(), (std::vector<double>{1, 1, 1, 1, 1, inf}));
    const auto& matrix = model->Matrix();
    for (int column = 0; column < 2; ++column) {
        EXPECT_EQ(matrix.getCoefficient(p, column), 1.0);
        // Each column has its two patients' rows and the donor row; only column 0 also has a
        // coefficient in the criterion row, whose values are {1, 0}.
        EXPECT_EQ(matrix.getVectorSize(column), 2 + 1 + (column == 0 ? 1 : 0));
    }
    EXPECT_EQ(matrix.getCoefficient(p + 1, 0), 1.0);

    auto algorithm = std::make_shared<CoinKidneyAlgorithm>();
    algorithm->SetData(pool.input, pool.list);
    algorithm->SetCycleStrategy(strategy);
    algorithm->SetFinderContext(model->GetFinderContext());
    algorithm->SetModel(model);
    // The criterion row needs column 0, and the donor row allows at most one of the two columns,
    // so only cycle 0 can be chosen.
    algorithm->Run();
    ASSERT_EQ(algorithm->InternalResult()->size(), 1u);
    EXPECT_EQ(algorithm->InternalResult()->front(), strategy->GetAllCycles()->GetCycle(0));
    // The model stays with the result; its arrays are freed once solved.
    EXPECT_EQ(model->Matrix().getNumElements(), 0);
    EXPECT_EQ(model->ObjectiveValues(), nullptr);
    EXPECT_TRUE(model->ColumnUpper().empty());
}

// Build checks the strategy before the objective, so the second message appears only once the
// strategy is set.
TEST(CoinKidneyModelTest, MissingSettingsAreReported) {
    Pool pool;
    CoinKidneyModel model(pool.pool.input, pool.pool.list, pool.context, FinderContext::Create("c", 3));
    EXPECT_EQ(Message([&] { model.Build(); }), "CycleStrategy must be set before calling CoinKidneyModel");
    model.SetCycleStrategy(pool.strategy);
    EXPECT_EQ(Message([&] { model.Build(); }), "IPObjective must be set before calling CoinKidneyModel");
    EXPECT_EQ(Message([] { CoinKidneyAlgorithm().Run(); }), "You must set the model before calling Run");
}

TEST(CoinKidneyAlgorithmTest, ChoosesTheBestColumnsAndPrintsNothing) {
    Pool pool;
    auto algorithm = pool.Algorithm(pool.Model(Size()));
    // Nothing may reach stdout during the solve.
    const std::string printed = CapturedStdout([&] { algorithm->Run(); });
    EXPECT_EQ(printed, "");
    // The two-cycle and the chain (4 transplants) beat the three-cycle.
    const auto result = algorithm->InternalResult();
    // The two-cycle and the three-cycle share patients 1 and 2, so the best choice is the
    // two-cycle plus the chain, 2 + 2 = 4, against 3.
    ASSERT_EQ(result->size(), 2u);
    EXPECT_EQ(result->at(0)->Size(), 2);
    EXPECT_EQ(result->at(1)->Size(), 2);
    EXPECT_EQ(algorithm->NumUnusedAltruistics(), 0);
    EXPECT_EQ(algorithm->Name(), "(COIN) criteria");

    // An unused donor worth more than any chain stays unused.
    auto keep = pool.Algorithm(pool.Model(
        std::make_shared<EntryObjective>([](const CycleEntry& e) { return e.Size(); }, IPObjective::MAX, 10.0)));
    keep->Run();
    EXPECT_EQ(keep->NumUnusedAltruistics(), 1);
    ASSERT_EQ(keep->InternalResult()->size(), 1u);
    EXPECT_EQ(keep->InternalResult()->at(0)->Size(), 3);
}

TEST(CoinKidneyAlgorithmTest, ARowThatCannotBeMetEndsTheRun) {
    Pool pool;
    auto impossible =
        std::make_shared<ValuesRow>("impossible", KidneyConstraint::LEQ, -1.0, std::vector<double>{1, 1, 1, 0});
    auto algorithm = pool.Algorithm(pool.Model(Size(), {impossible}));
    LogCapture log;
    EXPECT_EQ(Message([&] { algorithm->Run(); }), "Problem is proven to be infeasible.");
    EXPECT_TRUE(log.Has("ERROR", "Problem is proven to be infeasible."));
    // The failed run leaves no result behind.
    EXPECT_TRUE(algorithm->InternalResult()->empty());
}

TEST(CoinKidneyAlgorithmTest, NoTimeLeftEndsTheRunBeforeSolving) {
    Pool pool;
    auto algorithm = pool.Algorithm(pool.Model(Size()));
    const auto now = static_cast<int64_t>(std::time(nullptr));
    // A 5 s limit whose start is 10 s ago is already spent when Run starts.
    algorithm->SetTimer(std::make_shared<CustomTimer>(5, now - 10));
    LogCapture log;
    EXPECT_EQ(Message([&] { algorithm->Run(); }), "Time limit of 5s reached in (COIN) criteria");
    EXPECT_TRUE(log.Has("ERROR", "Time limit of 5s reached in (COIN) criteria"));
    // A model built once the time is up stops unfinished, and its solve
    // reports the limit.
    auto late = std::make_shared<CoinKidneyModel>(pool.pool.input, pool.pool.list, pool.context,
                                                  FinderContext::Create("criteria", 3));
    late->SetCycleStrategy(pool.strategy);
    late->SetObjective(Size());
    const auto expired = std::make_shared<CustomTimer>(5, now - 10);
    late->SetTimer(expired);
    // Building with the spent timer leaves the model stopped, and solving it still reports the
    // time limit.
    late->Build();
    EXPECT_TRUE(late->Stopped());
    auto lateSolve = pool.Algorithm(late);
    lateSolve->SetTimer(expired);
    EXPECT_EQ(Message([&] { lateSolve->Run(); }), "Time limit of 5s reached in (COIN) criteria");
    // A limit of 0 is none; time left bounds the solve.
    for (int64_t limit : {0, 3600}) {
        auto timed = pool.Algorithm(pool.Model(Size()));
        timed->SetTimer(std::make_shared<CustomTimer>(limit, now));
        timed->Run();
        EXPECT_EQ(timed->InternalResult()->size(), 2u);
    }
}

// max x0 + x1 + x2 under x0 + x1 <= 1, x1 + x2 <= 1, x0 + x2 <= 1: the
// relaxation gives 1.5, so Cbc must branch to prove 1.
OsiClpSolverInterface OddCycle(bool infeasible = false) {
    OsiClpSolverInterface solver;
    solver.messageHandler()->setLogLevel(0);
    const int starts[] = {0, 2, 4, 6};
    const int rows[] = {0, 2, 0, 1, 1, 2};
    const double ones[] = {1, 1, 1, 1, 1, 1};
    const double lower[] = {0, 0, 0}, upper[] = {1, 1, 1}, objective[] = {1, 1, 1};
    // With infeasible set, row 0 has a lower bound of 2 above its upper bound of 1, so no point
    // meets it.
    const double rowLower[] = {infeasible ? 2.0 : 0.0, 0, 0}, rowUpper[] = {1, 1, 1};
    solver.loadProblem(3, 3, starts, rows, ones, lower, upper, objective, rowLower, rowUpper);
    // All three columns are integer, so the fractional 0.5 each gets in the relaxation forces
    // branching.
    for (int i = 0; i < 3; ++i) solver.setInteger(i);
    solver.setObjSense(-1.0);
    return solver;
}

TEST(CoinKidneyAlgorithmTest, StatusTextNamesWhyCbcStopped) {
    Pool pool;
    auto algorithm = pool.Algorithm(pool.Model(Size()));
    // Each case runs Cbc quietly with its own limit; the first case never runs branchAndBound at
    // all.
    const auto run = [](CbcModel& cbc) {
        StdoutSilencer quiet;
        cbc.setLogLevel(0);
        cbc.branchAndBound();
    };
    {
        CbcModel cbc(OddCycle());
        EXPECT_EQ(algorithm->StatusText(cbc), "No optimal solution found");
    }
    {
        CbcModel cbc(OddCycle(true));
        run(cbc);
        EXPECT_EQ(algorithm->StatusText(cbc), "Problem is proven to be infeasible.");
    }
    {
        CbcModel cbc(OddCycle());
        // With a node limit of 0, the search stops before it can prove the value.
        cbc.setMaximumNodes(0);
        run(cbc);
        EXPECT_EQ(algorithm->StatusText(cbc), "Reached node limit.");
    }
    {
        CbcModel cbc(OddCycle());
        cbc.setMaximumSolutions(1);
        run(cbc);
        EXPECT_TRUE(cbc.isSolutionLimitReached());
        // The test expects this text whenever the solution limit stops the search.
        EXPECT_EQ(algorithm->StatusText(cbc), "Reached iteration limit.");
    }
    // The timer's 7 s appears in the time-limit message, so the limit Cbc itself hits is reported
    // in the algorithm's own words.
    algorithm->SetTimer(std::make_shared<CustomTimer>(7, static_cast<int64_t>(std::time(nullptr))));
    {
        CbcModel cbc(OddCycle());
        cbc.setMaximumSeconds(0.0);
        run(cbc);
        EXPECT_TRUE(cbc.isSecondsLimitReached());
        EXPECT_EQ(algorithm->StatusText(cbc), "Time limit of 7s reached in (COIN) criteria");
    }
}

TEST(CoinKidneyAlgorithmTest, AColumnIsChosenAboveOneHalf) {
    Pool pool;
    auto model = pool.Model(Size());
    auto algorithm = pool.Algorithm(model);
    OsiClpSolverInterface solver;
    solver.loadProblem(model->Matrix(), model->ColumnLower().data(), model->ColumnUpper().data(),
                       model->ObjectiveValues(), model->RowLower().data(), model->RowUpper().data());
    CbcModel cbc(solver);
    // Only values above one half count: column 0 at 0.7 is chosen, 1e-12 and the exact 0.5 are
    // not, and 0.9 on the unused-donor column 3 counts the donor as unused.
    const double values[] = {0.7, 1e-12, 0.5, 0.9};
    cbc.setBestSolution(values, 4, 0.0, false);
    algorithm->ExtractSolution(cbc);
    ASSERT_EQ(algorithm->InternalResult()->size(), 1u);
    EXPECT_EQ(algorithm->InternalResult()->at(0), pool.strategy->GetAllCycles()->GetCycle(0));
    EXPECT_EQ(algorithm->NumUnusedAltruistics(), 1);
}

TEST(CoinKidneyAlgorithmTest, ThePreviousResultStartsTheSearch) {
    Pool pool;
    auto model = pool.Model(Size());
    auto algorithm = pool.Algorithm(model);
    // With no data store, there is no previous result to start from.
    EXPECT_TRUE(algorithm->StartingSolution().empty());
    auto store = std::make_shared<DataStore>(pool.pool.input, pool.pool.list, pool.strategy, pool.context);
    algorithm->SetDataStore(store);
    const int chain = pool.ColumnOf([](const CycleEntry& e) { return e.AltruisticCycle(); });
    const int three = pool.ColumnOf([](const CycleEntry& e) { return e.Size() == 3; });
    const auto all = pool.strategy->GetAllCycles();
    store->SetLastResult(std::make_shared<CycleList>(CycleList{all->GetCycle(three)}));
    std::vector<double> expected(4, 0.0);
    expected[three] = 1.0;
    // Since the three-cycle uses no chain, the donor is unused and its column 3 starts at 1.
    expected[3] = 1.0;  // the donor starts no chosen chain
    EXPECT_EQ(algorithm->StartingSolution(), expected);
    store->SetLastResult(std::make_shared<CycleList>(CycleList{all->GetCycle(chain)}));
    expected.assign(4, 0.0);
    // When the chain was chosen, the donor's unused column stays at 0.
    expected[chain] = 1.0;
    EXPECT_EQ(algorithm->StartingSolution(), expected);
    // An entry that is no column of the model starts nothing.
    store->SetLastResult(std::make_shared<CycleList>(CycleList{std::make_shared<CycleEntry>()}));
    EXPECT_TRUE(algorithm->StartingSolution().empty());
}

TEST(CoinColumnFilterTest, ExclusionsBelongToTheColumnsTheyWereFoundFor) {
    Pool first;
    // A GEQ 4 row over sizes {2, 2, 3, 0} can record columns to leave out; the any row cannot.
    auto size = std::make_shared<ValuesRow>("size", KidneyConstraint::GEQ, 4.0, std::vector<double>{2, 2, 3, 0});
    // Every solution keeps at least 0: nothing to leave out.
    auto any = std::make_shared<ValuesRow>("any", KidneyConstraint::GEQ, 0.0, std::vector<double>{1, 1, 1, 0});
    CoinColumnFilter(*first.Model(Size(), {size, any})).KeptColumns();
    EXPECT_EQ(size->GetExclusions()->columnSet.cycles, first.strategy->GetAllCycles());
    EXPECT_TRUE(any->GetExclusions()->columns.empty());

    // Another list of as many columns: found again, for that list.
    Pool second;
    // The second pool makes its own strategy and list of the same size, and the exclusions are
    // recorded again against that list rather than reused from the first.
    CoinColumnFilter(*second.Model(Size(), {size, any})).KeptColumns();
    EXPECT_EQ(size->GetExclusions()->columnSet.cycles, second.strategy->GetAllCycles());
    EXPECT_EQ(any->GetExclusions()->columnSet.cycles, second.strategy->GetAllCycles());
}

}  // namespace
