// The pricing searches' view of a node's programme, read while the search
// runs: row ids, duals behind the reduced-cost tests, and Farkas values of
// an infeasible programme with their rows checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "HandMadeProgramme.h"
#include "TestSupport.h"
#include "frame/KidneyException.h"

namespace {

// Column's coefficient in every row of the master's layout: patient rows,
// altruistic rows, then the rows of earlier criteria.
std::vector<double> Coefficients(const HandMadeProgramme& programme, const AbacusKidneyColGenMaster& master,
                                 const std::shared_ptr<CycleEntry>& column) {
    std::vector<double> a;
    for (int p = 0; p < master.ParticipantCount(); ++p) a.push_back(column->Contains(p) ? 1.0 : 0.0);
    for (int k = 0; k < master.AltruisticCount(); ++k) {
        a.push_back(column->AltruisticCycle() && column->Contains(master.AltruisticNode(k)) ? 1.0 : 0.0);
    }
    for (const auto& row : *programme.rows) a.push_back(row->CycleCoeff(column));
    return a;
}

double Dot(const std::vector<double>& values, const std::vector<double>& a) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += values[i] * a[i];
    return sum;
}

TEST(AbacusValueAccessorTest, RowIdsNameParticipantsAndAltruisticDonorsOnly) {
    HandMadeProgramme programme;
    programme.strategy->seeds = {programme.Cycle({1000, 1001}, 2)};
    programme.AddRow(KidneyConstraint::LEQ, 2, {1000});
    programme.AddRow(KidneyConstraint::GEQ, 0, {1001});
    const auto master = programme.Master();
    const int p = master->ParticipantCount();
    ASSERT_EQ(p, 4);  // three pairs and the altruistic donor's node
    ASSERT_EQ(master->AltruisticCount(), 1);
    LogCapture log;
    int searches = 0;
    programme.strategy->onSearch = [&](ValueAccessor& accessor) {
        if (searches++ > 0) return;
        ASSERT_EQ(accessor.NumberOfConstraints(), p + 1 + 2);
        EXPECT_EQ(accessor.Epsilon(), 1e-7);
        for (int i = 0; i < p; ++i) {
            EXPECT_EQ(accessor.RowId(i), i);
            EXPECT_EQ(accessor.Constraint(i), nullptr);
        }
        EXPECT_EQ(accessor.RowId(p), programme.Node(9000));
        EXPECT_EQ(accessor.Constraint(p), nullptr);
        for (int j = 0; j < 2; ++j) {
            const int row = p + 1 + j;
            const auto constraint = accessor.Constraint(row);
            ASSERT_NE(constraint, nullptr) << row;
            EXPECT_EQ(constraint->Op(), (*programme.rows)[static_cast<std::size_t>(j)]->Op()) << row;
            EXPECT_EQ(constraint->Bound(), (*programme.rows)[static_cast<std::size_t>(j)]->Bound()) << row;
            const std::string message =
                "You cannot get an id from a dynamic constraint at position " + std::to_string(row);
            try {
                accessor.RowId(row);
                ADD_FAILURE() << "row " << row << " has an id";
            } catch (const KidneyException& e) {
                EXPECT_EQ(std::string(e.what()), message);
            }
            EXPECT_TRUE(log.Has("ERROR", message)) << message;
        }
    };
    EXPECT_EQ(master->optimize(), AbaMaster::Status::Optimal);
    EXPECT_GT(searches, 0);
}

// The reduced-cost tests agree with c - y'a over the accessor's own duals,
// every row counted at the index the master gives it.
TEST(AbacusValueAccessorTest, ReducedCostTestsReadTheDualOfEveryRowTheColumnIsIn) {
    HandMadeProgramme programme;
    programme.allIntegers = false;
    programme.strategy->seeds = {programme.Cycle({1000, 1001}, 2), programme.Cycle({1001, 1002}, 2)};
    programme.strategy->hidden = {programme.Cycle({1000, 1001, 1002}, 3), programme.Chain({1000}, 1.5),
                                  programme.Chain({1000, 1002}, 2.5), programme.Cycle({1000, 1002}, 2)};
    programme.AddRow(KidneyConstraint::LEQ, 1, {1000, 1001});
    programme.AddRow(KidneyConstraint::GEQ, 1, {1002});
    const auto master = programme.Master();
    int compared = 0;
    programme.strategy->onSearch = [&](ValueAccessor& accessor) {
        if (accessor.IsInfeasible()) return;
        std::vector<double> duals;
        for (int i = 0; i < accessor.NumberOfConstraints(); ++i) duals.push_back(accessor.Dual(i));
        for (const auto& column : programme.strategy->hidden) {
            const auto a = Coefficients(programme, *master, column);
            ASSERT_EQ(a.size(), duals.size());
            const double rc = column->CycleWeight() - Dot(duals, a);
            if (std::fabs(rc) < 1e-6) continue;
            EXPECT_EQ(accessor.HasPositiveReducedCost(column, nullptr, nullptr, column->CycleWeight()), rc > 0)
                << column->ToText(nullptr) << " rc " << rc;
            EXPECT_EQ(accessor.HasNegativeReducedCost(column, nullptr, nullptr, column->CycleWeight()), rc < 0)
                << column->ToText(nullptr) << " rc " << rc;
            ++compared;
        }
    };
    ASSERT_EQ(master->optimize(), AbaMaster::Status::Optimal);
    EXPECT_GT(compared, 4);
    // The chain to 1000 and 1002 alone meets both rows at its best.
    EXPECT_NEAR(master->primalBound(), 2.5, 1e-9);
}

// No start column holds patient 1000, which the row of an earlier criterion
// asks for: the root is infeasible and only Farkas columns repair it.
TEST(AbacusValueAccessorTest, FarkasValuesCountEveryRowOfTheRayAndRefuseAShortRay) {
    HandMadeProgramme programme;
    const auto withRow = programme.Cycle({1000, 1001}, 2);
    const auto outsideRow = programme.Cycle({1001, 1002}, 2);
    const auto chain = programme.Chain({1000}, 1);
    programme.strategy->hidden = {outsideRow, withRow, chain, programme.Cycle({1000, 1001, 1002}, 3)};
    programme.AddRow(KidneyConstraint::GEQ, 1, {1000});
    const auto master = programme.Master();
    int farkasSearches = 0;
    programme.strategy->onSearch = [&](ValueAccessor& accessor) {
        if (!accessor.IsInfeasible()) return;
        ++farkasSearches;
        const std::vector<double> ray = accessor.FarkasRay();
        ASSERT_EQ(static_cast<int>(ray.size()), accessor.NumberOfConstraints());
        int positive = 0;
        for (const auto& column : programme.strategy->hidden) {
            const double value = -Dot(ray, Coefficients(programme, *master, column));
            const bool answer = accessor.HasPositiveFarkasValue(column, nullptr, nullptr, ray);
            if (std::fabs(value) > 1e-6) {
                EXPECT_EQ(answer, value > 0) << column->ToText(nullptr);
            }
            positive += answer ? 1 : 0;
        }
        EXPECT_GT(positive, 0);
        // A column in no row the infeasibility rests on cannot repair it.
        EXPECT_FALSE(accessor.HasPositiveFarkasValue(outsideRow, nullptr, nullptr, ray));
        // A ray without the rows of earlier criteria cannot price a column in one.
        const std::vector<double> shortRay(ray.begin(), ray.begin() + master->FirstDynamicRow());
        for (const auto& column : {withRow, chain}) {
            try {
                accessor.HasPositiveFarkasValue(column, nullptr, nullptr, shortRay);
                ADD_FAILURE() << column->ToText(nullptr) << " priced on a short ray";
            } catch (const KidneyException& e) {
                EXPECT_EQ(std::string(e.what()), "Unexpected constraint");
            }
        }
    };
    ASSERT_EQ(master->optimize(), AbaMaster::Status::Optimal);
    EXPECT_GT(farkasSearches, 0);
    EXPECT_NEAR(master->primalBound(), 3.0, 1e-9);
    double value = 0.0;
    int unused = 0;
    EXPECT_TRUE(master->EvaluateSolution(*master->GetSolution(), value, unused));
    EXPECT_DOUBLE_EQ(value, 3.0);
}

}  // namespace
