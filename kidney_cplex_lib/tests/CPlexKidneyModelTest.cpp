/*
 * Unit tests for the CPLEX model and algorithm on the SmallPool fixture. BuildModel sets the
 * strategy, objective and earlier-criterion rows before Build, and Solve hands the built model to
 * a fresh algorithm and runs it. The tests check the row layout, the chosen cycle ids, the count
 * of unused altruistic donors and the errors raised. FixedValueModel replaces Build with a
 * one-column model so that the column's solved value can be set exactly, which lets the tests
 * probe the tolerance for a chosen column and a failure while reading values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CPlexKidneyAlgorithm.h"
#include "CPlexKidneyModel.h"
#include "ConcertLayer.h"
#include "cycles/CycleEntry.h"
#include "frame/KidneyException.h"
#include "ModelFixtures.h"

namespace {

using Rows = std::vector<std::shared_ptr<KidneyConstraint>>;

// Rows must be added before Build; they appear in the given order after the model's own
// participant, altruistic and donor rows.
std::shared_ptr<CPlexKidneyModel> BuildModel(const SmallPool& pool, std::shared_ptr<IPObjective> objective,
                                             const Rows& rows = {}) {
    auto model = std::make_shared<CPlexKidneyModel>(pool.input, pool.list, pool.context, pool.finder);
    model->SetCycleStrategy(pool.strategy);
    model->SetObjective(std::move(objective));
    for (const auto& row : rows) {
        model->AddConstraint(row);
    }
    model->Build();
    return model;
}

// Run needs the model, the cycle strategy and the finder context; SetData is given here too,
// though two tests below call Run without it.
std::shared_ptr<CPlexKidneyAlgorithm> Solve(const SmallPool& pool, std::shared_ptr<CPlexKidneyModel> model) {
    auto algorithm = std::make_shared<CPlexKidneyAlgorithm>();
    algorithm->SetData(pool.input, pool.list);
    algorithm->SetCycleStrategy(pool.strategy);
    algorithm->SetFinderContext(pool.finder);
    algorithm->SetModel(std::move(model));
    algorithm->Run();
    return algorithm;
}

// Column values for SmallPool: 2 for the two-cycle, 2 for the chain, 3 for the three-cycle and 0
// for leaving donor 10 unused, so maximizing counts transplants.
std::shared_ptr<IPObjective> MaxSize() {
    return std::make_shared<FixedObjective>(std::vector<double>{2, 2, 3, 0}, IPObjective::MAX);
}

// The ids of the chosen cycles, in column order.
std::vector<int> ChosenIds(CPlexKidneyAlgorithm& algorithm) {
    // InternalResult holds the chosen cycles only; the unused-donor column does not appear in it,
    // as the empty result with one unused donor below shows.
    std::vector<int> ids;
    for (const auto& entry : *algorithm.InternalResult()) {
        ids.push_back(entry->Id());
    }
    return ids;
}

// Name and bounds of one range as the model stored it; an at-most row keeps 0 as its lower bound,
// an at-least row IloInfinity as its upper.
struct RowShape {
    std::string name;
    double lower, upper;
};

std::vector<RowShape> Shapes(const CPlexKidneyModel& model) {
    std::vector<RowShape> shapes;
    // Ranges come back in the order the model added them, which is the order the layout tests
    // compare.
    const IloRangeArray ranges = model.Ranges();
    for (IloInt i = 0; i < ranges.getSize(); ++i) {
        shapes.push_back({ranges[i].getName(), ranges[i].getLB(), ranges[i].getUB()});
    }
    return shapes;
}

TEST(CPlexKidneyModel, RowsComeInParticipantAltruisticEarlierCriterionOrder) {
    SmallPool pool;
    auto atLeast = std::make_shared<FixedRow>("AtLeast", KidneyConstraint::GEQ, 1.5, std::map<int, double>{});
    auto atMost = std::make_shared<FixedRow>("AtMost", KidneyConstraint::LEQ, 4.0, std::map<int, double>{});
    const auto model = BuildModel(pool, MaxSize(), {atLeast, atMost});

    // Five participant rows, c0 to c4 for nodes 0 to 4, each [0, 1], then the altruistic donor's
    // pair of rows, then the earlier criteria in the order given; an at-least row becomes [bound,
    // IloInfinity] and an at-most row [0, bound].
    const std::vector<RowShape> expected = {{"c0", 0, 1},
                                            {"c1", 0, 1},
                                            {"c2", 0, 1},
                                            {"c3", 0, 1},
                                            {"c4", 0, 1},
                                            {"c_a_0_leq", 0, 1},
                                            {"c_a_0_geq", 1, IloInfinity},
                                            {"c_AtLeast", 1.5, IloInfinity},
                                            {"c_AtMost", 0, 4.0}};
    const auto shapes = Shapes(*model);
    ASSERT_EQ(shapes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shapes[i].name, expected[i].name) << i;
        EXPECT_EQ(shapes[i].lower, expected[i].lower) << i;
        EXPECT_EQ(shapes[i].upper, expected[i].upper) << i;
    }
    // Nine rows and four columns: the three cycles plus the column for donor 10 left unused.
    EXPECT_EQ(model->NumberOfRows(), 9);
    EXPECT_EQ(model->NumberOfColumns(), 4);
    EXPECT_EQ(model->Variables().getSize(), 4);
    // The row was added once, so one Load is expected here.
    EXPECT_EQ(atLeast->loads, 1);  // loaded when added, once per model
}

TEST(CPlexKidneyModel, WithoutAltruisticDonorsOrEarlierCriteriaOnlyParticipantRowsAndCycleColumns) {
    SmallPool pool;
    // Clearing the altruistic entries drops the c_a rows and the unused-donor column; the chain is
    // left out of the new list, so no cycle names a missing donor.
    pool.input->GetIdMapperManager()->GetAltruisticEntries()->clear();
    pool.cycles = std::make_shared<AllCyclesList>();
    pool.cycles->AddCycle(SmallPool::Cycle(1, {{0, 5}, {1, 6}}));
    pool.cycles->AddCycle(SmallPool::Cycle(3, {{1, 6}, {2, 7}, {3, 8}}));
    pool.cycles->SetTotalNumberOfCycles(2);
    pool.strategy = std::make_shared<FixedCycleStrategy>(pool.list, pool.input, pool.cycles);

    // Two columns, one per cycle: 2 for the two-cycle and 3 for the three-cycle.
    const auto model = BuildModel(pool, std::make_shared<FixedObjective>(std::vector<double>{2, 3}, IPObjective::MAX));
    EXPECT_EQ(model->NumberOfRows(), 5);
    EXPECT_EQ(model->NumberOfColumns(), 2);
    EXPECT_EQ(model->Ranges().getSize(), 5);
    EXPECT_EQ(model->Variables().getSize(), 2);

    // Both cycles use node 1, so only one is taken, and the three-cycle wins with 3 over 2.
    const auto algorithm = Solve(pool, model);
    EXPECT_EQ(ChosenIds(*algorithm), std::vector<int>({3}));
    EXPECT_EQ(algorithm->NumUnusedAltruistics(), 0);
}

TEST(CPlexKidneyModel, ADonorNamedForTwoPatientsGivesInOneChosenExchange) {
    // Donor 5 is named for patients 0 and 2: the two-cycles 0-1 and 2-3
    // both need it.  Its row comes after the altruistic rows.
    SmallPool pool;
    (*pool.input->GetIdMapperManager()->GetPatientDonors()) = {{0, {5}}, {1, {6}}, {2, {5, 7}}, {3, {8}}, {4, {10}}};
    pool.cycles = std::make_shared<AllCyclesList>();
    pool.cycles->AddCycle(SmallPool::Cycle(1, {{0, 5}, {1, 6}}));
    pool.cycles->AddCycle(SmallPool::Cycle(2, {{2, 5}, {3, 8}}));
    pool.cycles->SetTotalNumberOfCycles(2);
    pool.strategy = std::make_shared<FixedCycleStrategy>(pool.list, pool.input, pool.cycles);
    // The row forces cycle 2. Cycles 1 and 2 share no node, so without the c_d_0 row both would be
    // taken; with it only cycle 2 is.
    auto atLeast = std::make_shared<FixedRow>("AtLeast", KidneyConstraint::GEQ, 1.0, std::map<int, double>{{2, 1.0}});
    const auto model =
        BuildModel(pool, std::make_shared<FixedObjective>(std::vector<double>{2, 2, 0}, IPObjective::MAX), {atLeast});

    const auto shapes = Shapes(*model);
    ASSERT_EQ(shapes.size(), 9u);
    // Index 7: five participant rows and two altruistic rows come first, so the donor row is the
    // eighth and the earlier criterion the ninth.
    EXPECT_EQ(shapes[7].name, "c_d_0");
    EXPECT_EQ(shapes[7].lower, 0.0);
    EXPECT_EQ(shapes[7].upper, 1.0);
    EXPECT_EQ(shapes[8].name, "c_AtLeast");
    EXPECT_EQ(model->NumberOfRows(), 9);
    EXPECT_EQ(ChosenIds(*Solve(pool, model)), std::vector<int>({2}));
}

TEST(CPlexKidneyModel, MissingSettingsAndUnknownChainDonorsEndTheBuild) {
    struct Case {
        const char* what;
        bool strategy, cycles, objective;
        int chainDonor;
        std::string message;
    };
    // Each case leaves out one setting or gives the chain an unknown donor; the error message is
    // matched in full.
    const std::vector<Case> cases = {
        {"no cycle strategy", false, true, true, 10, "CycleStrategy must be set before calling CPlexKidneyModel"},
        {"no list of all cycles", true, false, true, 10,
         "Cycle strategy must contain AllCyclesList before calling CPlexKidneyModel"},
        {"no objective", true, true, false, 10, "IPObjective must be set before calling CPlexKidneyModel"},
        {"a chain of an unknown donor", true, true, true, 11, "Cannot find altruistic position"},
    };
    for (const auto& c : cases) {
        SmallPool pool;
        // Donor 11 has no altruistic entry; the other cases keep 10, the pool's own donor, so
        // their error comes from the missing setting.
        pool.cycles->GetCycle(1)->SetAltruisticDonor(c.chainDonor);
        auto model = std::make_shared<CPlexKidneyModel>(pool.input, pool.list, pool.context, pool.finder);
        if (c.strategy) {
            // A strategy built with a null list reports HasAllCycles as false, which gives the
            // second message.
            model->SetCycleStrategy(
                std::make_shared<FixedCycleStrategy>(pool.list, pool.input, c.cycles ? pool.cycles : nullptr));
        }
        if (c.objective) {
            model->SetObjective(MaxSize());
        }
        // Build must throw; returning normally counts as a test failure.
        try {
            model->Build();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const KidneyException& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
}

TEST(CPlexKidneyAlgorithm, ChoosesTheBestExchangesAndCountsUnusedAltruisticDonors) {
    SmallPool pool;
    // Most transplants: the two-cycle and the chain (4) beat the three-cycle (3).
    auto best = Solve(pool, BuildModel(pool, MaxSize()));
    EXPECT_EQ(ChosenIds(*best), std::vector<int>({1, 2}));
    EXPECT_EQ(best->NumUnusedAltruistics(), 0);
    // The name carries the "(CPLEX) " prefix before the criterion named in the pool's finder
    // context.
    EXPECT_EQ(best->Name(), "(CPLEX) size");

    // Fewest exchanges: nothing, so the altruistic donor stays unused.
    auto none = Solve(
        pool, BuildModel(pool, std::make_shared<FixedObjective>(std::vector<double>{1, 1, 1, 0}, IPObjective::MIN)));
    // The unused-donor column costs 0 and is counted, while the chain would cost 1.
    EXPECT_TRUE(none->InternalResult()->empty());
    EXPECT_EQ(none->NumUnusedAltruistics(), 1);
}

TEST(CPlexKidneyAlgorithm, EarlierCriteriaRowsHold) {
    SmallPool pool;
    // At least one three-cycle: the three-cycle is forced, which rules out the
    // two-cycle and the chain, so the altruistic donor stays unused.
    auto threeCycle =
        std::make_shared<FixedRow>("ThreeCycle", KidneyConstraint::GEQ, 1.0, std::map<int, double>{{3, 1.0}});
    // Cycle 3 shares node 1 with the two-cycle and node 2 with the chain.
    auto forced = Solve(pool, BuildModel(pool, MaxSize(), {threeCycle}));
    EXPECT_EQ(ChosenIds(*forced), std::vector<int>({3}));
    EXPECT_EQ(forced->NumUnusedAltruistics(), 1);

    // Coefficients of the unused columns count too: leaving donor 10 unused
    // costs 5 in an at-most-4 row, so the chain must be taken.
    auto useDonor = std::make_shared<FixedRow>("UseDonor", KidneyConstraint::LEQ, 4.0, std::map<int, double>{},
                                               std::map<int, double>{{4, 5.0}});
    auto chain = Solve(
        pool, BuildModel(pool, std::make_shared<FixedObjective>(std::vector<double>{1, 1, 1, 0}, IPObjective::MIN),
                         {useDonor}));
    // Under the minimizing objective the chain costs 1 and excludes the three-cycle; adding the
    // two-cycle would only raise the cost.
    EXPECT_EQ(ChosenIds(*chain), std::vector<int>({2}));
    EXPECT_EQ(chain->NumUnusedAltruistics(), 0);
}

TEST(CPlexKidneyAlgorithm, AnAtMostRowWithANegativeBoundCannotBeMet) {
    SmallPool pool;
    // The lower bound of an at-most row is 0: nothing meets [0, -1].
    auto impossible =
        std::make_shared<FixedRow>("Impossible", KidneyConstraint::LEQ, -1.0, std::map<int, double>{{1, 1.0}});
    auto model = BuildModel(pool, MaxSize(), {impossible});
    auto algorithm = std::make_shared<CPlexKidneyAlgorithm>();
    algorithm->SetCycleStrategy(pool.strategy);
    algorithm->SetFinderContext(pool.finder);
    algorithm->SetModel(model);
    try {
        algorithm->Run();
        ADD_FAILURE() << "no error";
    } catch (const KidneyException& e) {
        // The infeasible solve surfaces as a KidneyException with this exact text.
        EXPECT_EQ(std::string(e.what()), "CPlex failed to optimize IP");
    }
    // A failed solve leaves no chosen cycles behind.
    EXPECT_TRUE(algorithm->InternalResult()->empty());
}

// A model whose first column takes a chosen value: a continuous column in
// max x, x <= value.  Further columns can be appended to its variables.
class FixedValueModel : public CPlexKidneyModel {
public:
    FixedValueModel(const SmallPool& pool, double value)
        : CPlexKidneyModel(pool.input, pool.list, pool.context, pool.finder), value_(value) {}
    // Replaces the whole build: there are no participant, altruistic or criterion rows, only x in
    // [0, 1] with the row 0 <= x <= value under max x, so the optimal x equals value for any value
    // in [0, 1].
    void Build() override {
        IloEnv env = Environment();
        IloRange row(env, 0.0, value_);
        IloObjective objective(env, 0.0, IloObjective::Maximize);
        IloNumColumn column = objective(1.0);
        column += row(1.0);
        variables_ = IloNumVarArray(env);
        variables_.add(IloNumVar(column, 0.0, 1.0));
        // The column builder is released once the variable holds it.
        column.end();
        IloModel model = Model();
        model.add(row);
        model.add(objective);
    }
    // The algorithm reads column values through Variables, so a column appended to variables_ is
    // read even if the model never saw it.
    IloNumVarArray Variables() const override { return variables_; }
    IloNumVarArray variables_;

private:
    double value_;
};

TEST(CPlexKidneyAlgorithm, AColumnCountsAsChosenWithinARelativeMillionthOfOne) {
    struct Case {
        double value;
        bool chosen;
    };
    // 1 and 1 - 1e-7 lie within a millionth of one and count as chosen; 1 - 1e-5 and 0.5 lie
    // farther away and do not.
    for (const Case& c : {Case{1.0, true}, Case{1.0 - 1e-7, true}, Case{1.0 - 1e-5, false}, Case{0.5, false}}) {
        SmallPool pool;
        auto model = std::make_shared<FixedValueModel>(pool, c.value);
        model->Build();
        const auto algorithm = Solve(pool, model);
        EXPECT_EQ(algorithm->InternalResult()->size(), c.chosen ? 1u : 0u) << c.value;
    }
}

TEST(CPlexKidneyAlgorithm, ALayerErrorBecomesAKidneyExceptionAndLeavesTheResultEmpty) {
    SmallPool pool;
    auto model = std::make_shared<FixedValueModel>(pool, 1.0);
    model->Build();
    // A column that touches neither the objective nor a row is not part of
    // the solved model: reading its value fails after column 0 was read at 1.
    IloNumColumn stray(model->Environment());
    model->variables_.add(IloNumVar(stray, 0.0, 1.0));
    stray.end();

    auto algorithm = std::make_shared<CPlexKidneyAlgorithm>();
    algorithm->SetCycleStrategy(pool.strategy);
    algorithm->SetFinderContext(pool.finder);
    algorithm->SetModel(model);
    try {
        algorithm->Run();
        ADD_FAILURE() << "no error";
    } catch (const KidneyException& e) {
        // Only part of the layer's message is matched; it is carried in the KidneyException text.
        EXPECT_NE(std::string(e.what()).find("not part of the solved model"), std::string::npos) << e.what();
    }
    // Column 0 was already read as chosen, yet the result stays empty, so no partial result is
    // kept.
    EXPECT_TRUE(algorithm->InternalResult()->empty());
}

}  // namespace
