// The columns and rows of the column-generation master: every column's
// coefficients, asked of the column or of the row, over a pool with chains,
// earlier criteria and a donor named for two patients.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AbacusAltruisticConstraint.h"
#include "AbacusAltruisticVariable.h"
#include "AbacusCycleVariable.h"
#include "AbacusDonorConstraint.h"
#include "AbacusDynamicConstraint.h"
#include "AbacusKidneyColGenMaster.h"
#include "AbacusKidneyColGenSub.h"
#include "AbacusPatientConstraint.h"
#include "AbacusValueAccessor.h"
#include "CBCHeuristicModel.h"
#include "PoolBuilder.h"
#include "PricingFakes.h"
#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/PricingCycleStrategy.h"
#include "frame/AlgorithmContext.h"
#include "frame/KidneyException.h"

namespace {

// Each column of the enumerated pool is checked against every row of the master's layout three
// ways: the sparse list the column gives, the row's coefficient for the column, and the column's
// coefficient for the row. All three must match a value worked out from the cycle itself.
TEST(AbacusColumnsTest, ColumnAndRowAnswerTheSameCoefficients) {
    // The fixed seed fixes the pool, so the counts asserted below hold on every run.
    std::mt19937 random(4);
    PoolBuilder pool = PoolBuilder::Random(random, 12, 2, 0.3);
    pool.Donor(5000, 1001, 40);  // donor 5000 gives for patients 1000 and 1001
    pool.Build();
    auto context = std::make_shared<AlgorithmContext>();
    // These limits bound what GetAllCycles enumerates: cycles of up to three pairs and chains of
    // up to two transplants.
    context->SetMaxCycleSize(3);
    context->SetAltruisticChainLength(2);
    auto strategy = std::make_shared<PricingCycleStrategy>(pool.list, pool.input, context);
    const auto all = strategy->GetAllCycles();
    auto earlier = std::make_shared<std::vector<std::shared_ptr<KidneyConstraint>>>();
    earlier->push_back(std::make_shared<FakeRow>(KidneyConstraint::LEQ, 0));
    earlier->push_back(std::make_shared<FakeRow>(KidneyConstraint::GEQ, 1));
    AbacusKidneyColGenMaster master(pool.input, pool.list, context, std::make_shared<FakeObjective>(), strategy,
                                    earlier, nullptr, nullptr, nullptr);
    // With two altruistic rows, two earlier criteria and one donor row, the layout below has
    // ParticipantCount() + 5 rows.
    ASSERT_EQ(master.AltruisticCount(), 2);
    ASSERT_EQ(master.Donors().Count(), 1);

    std::vector<std::unique_ptr<AbaConstraint>> rows;
    for (int p = 0; p < master.ParticipantCount(); ++p)
        rows.push_back(std::make_unique<AbacusPatientConstraint>(&master, p));
    for (int k = 0; k < master.AltruisticCount(); ++k) {
        rows.push_back(std::make_unique<AbacusAltruisticConstraint>(&master, master.AltruisticNode(k)));
    }
    for (int j = 0; j < 2; ++j) rows.push_back(std::make_unique<AbacusDynamicConstraint>(&master, (*earlier)[j], j));
    rows.push_back(std::make_unique<AbacusDonorConstraint>(&master, 0));
    // The layout's order must match the master's row indices, because the expected values are
    // picked by FirstDynamicRow and FirstDonorRow.
    std::vector<AbaConstraint*> layout;
    for (const auto& row : rows) layout.push_back(row.get());
    EXPECT_EQ(rows[master.FirstDynamicRow()]->sense(), AbaCSense::Less);  // LEQ row, its bound as rhs
    EXPECT_EQ(rows[master.FirstDynamicRow() + 1]->sense(), AbaCSense::Greater);
    // The first altruistic row, at ParticipantCount(), reads as an equality.
    EXPECT_EQ(rows[master.ParticipantCount()]->sense(), AbaCSense::Equal);

    int chains = 0, donorColumns = 0;
    for (int i = 0; i < all->TotalNumberOfCycles(); ++i) {
        const auto cycle = all->GetCycle(i);
        const AbacusCycleVariable column(&master, 1.0, cycle, false, nullptr);
        std::vector<int> index;
        std::vector<double> value;
        // nonZeros lists only rows with a coefficient. Scattering them into a dense vector lets
        // the zeros be compared too.
        column.nonZeros(layout, index, value);
        std::vector<double> dense(layout.size(), 0.0);
        for (std::size_t k = 0; k < index.size(); ++k) dense[static_cast<std::size_t>(index[k])] = value[k];
        for (std::size_t r = 0; r < layout.size(); ++r) {
            const int row = static_cast<int>(r);
            double expected;
            if (row < master.ParticipantCount()) {
                // A patient row's index is its participant node, so Contains(row) decides the
                // coefficient.
                expected = cycle->Contains(row) ? 1.0 : 0.0;
            } else if (row < master.FirstDynamicRow()) {
                const int node = master.AltruisticNode(row - master.ParticipantCount());
                expected = cycle->AltruisticCycle() && cycle->Contains(node) ? 1.0 : 0.0;
            } else if (row < master.FirstDonorRow()) {
                // An earlier criterion's row gives the coefficient its own CycleCoeff reports for
                // the cycle.
                expected = (*earlier)[r - static_cast<std::size_t>(master.FirstDynamicRow())]->CycleCoeff(cycle);
            } else {
                // The donor row's coefficient is the number of entries RowsOf lists for the cycle,
                // not a 0/1 flag.
                expected = static_cast<double>(master.Donors().RowsOf(*cycle).size());
            }
            EXPECT_EQ(dense[r], expected) << "cycle " << i << " row " << r;
            EXPECT_EQ(layout[r]->coeff(&column), expected) << "cycle " << i << " row " << r;
            EXPECT_EQ(column.coeff(layout[r]), expected) << "cycle " << i << " row " << r;
        }
        chains += cycle->AltruisticCycle() ? 1 : 0;
        // dense.back() is the donor row, the last in the layout.
        donorColumns += dense.back() > 0 ? 1 : 0;
    }
    // Without at least one chain and one donor-row column, the checks above would never reach
    // those rows.
    EXPECT_GT(chains, 0);
    EXPECT_GT(donorColumns, 0);

    // An unused altruistic donor: 1 in its own row only.
    const AbacusAltruisticVariable unused(&master, 0.0, master.AltruisticNode(1));
    for (std::size_t r = 0; r < layout.size(); ++r) {
        // AltruisticNode(1) owns the second altruistic row, at ParticipantCount() + 1.
        const double expected = static_cast<int>(r) == master.ParticipantCount() + 1 ? 1.0 : 0.0;
        EXPECT_EQ(layout[r]->coeff(&unused), expected) << r;
        EXPECT_EQ(unused.coeff(layout[r]), expected) << r;
    }
}

// What a node cannot be read for stops its reader with a named error: the
// ray of a programme that holds none, and a row out of the master's layout.
TEST(AbacusColumnsTest, ANodeThatCannotBeReadIsRefusedByName) {
    std::mt19937 random(4);
    PoolBuilder pool = PoolBuilder::Random(random, 6, 1, 0.4);
    pool.Build();
    auto context = std::make_shared<AlgorithmContext>();
    context->SetAltruisticChainLength(1);
    auto strategy = std::make_shared<PricingCycleStrategy>(pool.list, pool.input, context);
    // With no earlier criteria, the master has no dynamic rows.
    auto earlier = std::make_shared<std::vector<std::shared_ptr<KidneyConstraint>>>();
    AbacusKidneyColGenMaster master(pool.input, pool.list, context, std::make_shared<FakeObjective>(), strategy,
                                    earlier, nullptr, nullptr, nullptr);
    ASSERT_EQ(master.AltruisticCount(), 1);
    // The root is read before any programme of its own is solved, so it holds no ray.
    AbacusKidneyColGenSub root(&master);
    // The lambda turns a KidneyException into its message and a call that returns into "no error",
    // so a missing throw fails as a string mismatch.
    const auto message = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const KidneyException& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };

    AbacusValueAccessor accessor(&root);
    EXPECT_EQ(message([&] { accessor.FarkasRay(); }), "Expected the number of dual rays to be 1 cannot continue");

    // A patient row where the altruistic donor's row belongs.
    AbaBuffer<AbaConstraint> rows;
    // The loop runs one past the patients, so the last patient row sits at the index where the
    // altruistic donor's row belongs.
    for (int p = 0; p <= master.ParticipantCount(); ++p) rows.push(new AbacusPatientConstraint(&master, p));
    AbaBuffer<AbaVariable> none;
    master.initializePools(rows, none, 0, 0, false);
    // Building the heuristic model reads each row's type by position. The patient row in the
    // altruistic slot is what it rejects.
    CBCHeuristicModel model(&root);
    EXPECT_EQ(message([&] { model.Build(); }), "Unknown constraint type in CBC heuristic");
}

}  // namespace
