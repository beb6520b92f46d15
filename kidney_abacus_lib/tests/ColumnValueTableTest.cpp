// The script values a column-generation master keeps per column: every
// value asked of its script once per column, whichever entry object carries
// the column, and the right value for every column also after the table
// has started again.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

#include "CachedConstraint.h"
#include "CachedObjective.h"
#include "ColumnValueTable.h"
#include "PoolBuilder.h"
#include "PricingFakes.h"
#include "cycles/AllCyclesList.h"
#include "cycles/ColumnKey.h"
#include "cycles/CycleEntry.h"
#include "cycles/PricingCycleStrategy.h"
#include "frame/AlgorithmContext.h"
#include "frame/KidneyException.h"

namespace {

// An earlier criterion's row that counts the script calls.
class CountingRow : public FakeRow {
public:
    CountingRow() : FakeRow(KidneyConstraint::GEQ, 1) {}
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override {
        ++calls;
        return FakeRow::CycleCoeff(entry) + 0.5 * entry->Size();
    }
    int calls = 0;
};

// Every cycle (of up to three) and chain of a random pool; `shape` may add
// to the pool before it is built.
std::shared_ptr<AllCyclesList> RandomColumns(unsigned seed, int pairs, int altruists, double density, int chain,
                                             void (*shape)(PoolBuilder&) = nullptr) {
    std::mt19937 random(seed);
    PoolBuilder pool = PoolBuilder::Random(random, pairs, altruists, density);
    if (shape) shape(pool);
    pool.Build();
    auto context = std::make_shared<AlgorithmContext>();
    context->SetMaxCycleSize(3);
    context->SetAltruisticChainLength(chain);
    PricingCycleStrategy strategy(pool.list, pool.input, context);
    return strategy.GetAllCycles();
}

TEST(ColumnValueTableTest, EachScriptIsAskedOncePerColumnAndAnswersEveryColumnItsOwnValue) {
    // Donor 5000 gives for patients 1000 and 1001: alternatives.
    const auto all = RandomColumns(11, 14, 2, 0.3, 2, [](PoolBuilder& pool) { pool.Donor(5000, 1001, 40); });
    std::set<std::vector<int>> distinct;
    for (int i = 0; i < all->TotalNumberOfCycles(); ++i) {
        std::vector<int> key;
        for (const int p : all->GetCycle(i)->Participants()) {
            key.push_back(p);
            key.push_back(all->GetCycle(i)->FindDonor(p));
        }
        distinct.insert(key);
    }
    ASSERT_GT(distinct.size(), 20u);

    struct Case {
        std::size_t maxColumns;
        bool onceEach;  // the table holds every column: one call per column
    };
    for (const Case& c : {Case{ColumnValueTable::kDefaultMaxColumns, true}, Case{7, false}}) {
        SCOPED_TRACE(c.maxColumns);
        const auto table = std::make_shared<ColumnValueTable>(3, c.maxColumns);
        auto inner = std::make_shared<FakeObjective>();
        auto innerRow = std::make_shared<CountingRow>();
        auto reference = std::make_shared<CountingRow>();
        CachedObjective objective(inner, table, 0);
        CachedConstraint row(innerRow, table, 2);
        // Three passes, the objective and the row asked in turn, each pass
        // over fresh copies of the entries.
        for (int pass = 0; pass < 3; ++pass) {
            for (int i = 0; i < all->TotalNumberOfCycles(); ++i) {
                const auto entry = pass == 0 ? all->GetCycle(i) : all->GetCycle(i)->Clone();
                const auto again = entry->Clone();
                EXPECT_EQ(objective.CycleCoeff(entry), FakeObjective().CycleCoeff(entry));
                EXPECT_EQ(row.CycleCoeff(entry), reference->CycleCoeff(entry));
                EXPECT_EQ(objective.CycleCoeff(again), FakeObjective().CycleCoeff(entry));
            }
            EXPECT_LE(table->Columns(), c.maxColumns);
        }
        if (c.onceEach) {
            EXPECT_EQ(static_cast<std::size_t>(inner->calls), distinct.size());
            EXPECT_EQ(static_cast<std::size_t>(innerRow->calls), distinct.size());
        } else {
            EXPECT_GT(static_cast<std::size_t>(inner->calls), distinct.size());
        }
    }
}

// The table a model leaves to the next one: the same columns, found by
// entry and by key, their values rearranged (kept, moved or unknown).
TEST(ColumnValueTableTest, RearrangedValuesStayWithTheirColumns) {
    const auto all = RandomColumns(5, 12, 2, 0.3, 2);
    ASSERT_GT(all->TotalNumberOfCycles(), 3);
    ColumnValueTable table(2);
    for (int i = 0; i < all->TotalNumberOfCycles(); ++i) {
        const std::size_t column = table.Column(all->GetCycle(i));
        table.Value(column, 0) = i;
        table.Value(column, 1) = 100 + i;
    }
    table.Rearrange({1, -1, 0});
    ASSERT_EQ(table.ValuesPerColumn(), 3);
    for (int i = 0; i < all->TotalNumberOfCycles(); ++i) {
        const auto entry = all->GetCycle(i)->Clone();
        const std::size_t column = table.Column(entry);
        EXPECT_EQ(table.Value(column, 0), 100 + i);
        EXPECT_FALSE(ColumnValueTable::Known(table.Value(column, 1)));
        EXPECT_EQ(table.Value(column, 2), i);
        std::vector<int32_t> pairs;
        for (const int32_t p : entry->Participants()) {
            pairs.push_back(p);
            pairs.push_back(entry->FindDonor(p));
        }
        const double* values = table.Find(pairs.data(), pairs.size() / 2);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values[2], i);
    }
    EXPECT_EQ(table.Columns(), static_cast<std::size_t>(all->TotalNumberOfCycles()));
    const int32_t notFiled[] = {-5, -5, -6, -6};
    EXPECT_EQ(table.Find(notFiled, 2), nullptr);
}

// A script value no solver can take is refused before it is kept, and
// asked again (and refused again) the next time.
class HugeObjective : public FakeObjective {
public:
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override {
        FakeObjective::CycleCoeff(std::move(entry));
        return 1e20;
    }
};

TEST(ColumnValueTableTest, ARefusedValueIsNeverKept) {
    const auto all = RandomColumns(3, 8, 0, 0.5, 0);
    ASSERT_GT(all->TotalNumberOfCycles(), 0);
    auto inner = std::make_shared<HugeObjective>();
    CachedObjective objective(inner);
    EXPECT_THROW(objective.CycleCoeff(all->GetCycle(0)), KidneyException);
    EXPECT_THROW(objective.CycleCoeff(all->GetCycle(0)), KidneyException);
    EXPECT_EQ(inner->calls, 2);
}

}  // namespace
