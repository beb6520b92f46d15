// Rows left by finished criteria and the objectives of script criteria.
#include <gtest/gtest.h>

#include <functional>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "DynamicConstraint.h"
#include "DynamicIPObjective.h"
#include "IpTestSupport.h"
#include "frame/KidneyException.h"
#include "MaxEffectivePairwiseConstraint.h"
#include "model/ProblemInfo.h"
#include "TestSupport.h"

namespace {

// Builds a cycle entry with the given id and one pair (p, 100 + p) per participant. Its size is
// the participant count.
std::shared_ptr<CycleEntry> Entry(int id, std::vector<int> participants) {
    auto entry = std::make_shared<CycleEntry>();
    for (int p : participants) entry->AddPair(p, 100 + p);
    entry->SetId(id);
    return entry;
}

// Columns: a two-cycle, a three-cycle holding a two-cycle, a three-cycle
// without one; then two altruistic donors (nodes 8 and 9).
struct Columns {
    Columns() {
        all->AddCycle(Entry(1, {0, 1}));
        auto embedding = Entry(2, {0, 1, 2});
        // Marks this three-cycle as holding a two-cycle, which gives it a 1 in the
        // effective-pairwise row.
        embedding->CountEmbedded(2);
        all->AddCycle(embedding);
        all->AddCycle(Entry(3, {3, 4, 5}));
        (*altruists)[8] = std::make_shared<PDPairEntry>(8, 80, 0, 1.0, 40, true);
        (*altruists)[9] = std::make_shared<PDPairEntry>(9, 90, 1, 1.0, 40, true);
    }
    std::shared_ptr<AllCyclesList> all = std::make_shared<AllCyclesList>();
    std::shared_ptr<AltruisticEntryMap> altruists = std::make_shared<AltruisticEntryMap>();
    // The strategy keeps the list all pointed to when it was built. Reassigning all later does not
    // change what it hands out.
    std::shared_ptr<FixedCycleStrategy> strategy = std::make_shared<FixedCycleStrategy>(all);
};

// Same helper as in the criteria tests: a KidneyException's message, or empty when nothing is
// thrown.
std::string Message(const std::function<void()>& call) {
    try {
        call();
    } catch (const KidneyException& e) {
        return e.what();
    }
    return "";
}

TEST(MaxEffectivePairwiseConstraintTest, CountsTwoCyclesAndCyclesHoldingOne) {
    Columns columns;
    // Row with bound 0. Its five columns are the three cycles followed by the two altruistic
    // donors.
    MaxEffectivePairwiseConstraint row(0);
    row.SetCycleStrategy(columns.strategy);
    row.AltruisticMapper(columns.altruists);
    EXPECT_EQ(row.Op(), KidneyConstraint::GEQ);
    EXPECT_EQ(row.Bound(), 0.0);
    EXPECT_EQ(row.NumberOfColumns(), 5);
    const double* values = row.ColumnValues();
    // 1 for the two-cycle and for the three-cycle holding one. 0 for the plain three-cycle and
    // both donors, hence two non-zeros.
    EXPECT_EQ(std::vector<double>(values, values + 5), (std::vector<double>{1, 1, 0, 0, 0}));
    EXPECT_EQ(row.NumNonZeros(), 2);
    EXPECT_EQ(row.Name(), "MaxEffectivePairwiseConstraint");
    // The limit is 1 even for a default ProblemInfo.
    EXPECT_EQ(row.Limit(ProblemInfo()), 1.0);
}

TEST(MaxEffectivePairwiseConstraintTest, MissingSettingsAreReported) {
    Columns columns;
    {
        MaxEffectivePairwiseConstraint row(3);
        // Checks run in order: first a missing strategy, then a strategy without all cycles.
        // NumberOfColumns is refused while cycles are not all known.
        EXPECT_EQ(Message([&] { row.ColumnValues(); }),
                  "You must set the cycle strategy before obtaining the column values");
        row.SetCycleStrategy(std::make_shared<FixedCycleStrategy>(nullptr));
        EXPECT_EQ(Message([&] { row.ColumnValues(); }),
                  "The cycle strategy does not contain all the cycles, this method cannot be used");
        EXPECT_EQ(Message([&] { (void)row.NumberOfColumns(); }),
                  "You cannot use the NumberOfColumns call in this context");
    }
    MaxEffectivePairwiseConstraint row(3);
    row.SetCycleStrategy(columns.strategy);
    // With all cycles available, a missing altruistic map is what is reported next.
    EXPECT_EQ(Message([&] { row.ColumnValues(); }),
              "You must call MaxEffectivePairwiseConstraint::AltruisticMapper with the altruistic mapper before "
              "building the constraint.");
    LogCapture log;
    // NumNonZeros before ColumnValues throws and logs the same text at ERROR.
    EXPECT_EQ(Message([&] { (void)row.NumNonZeros(); }),
              "You must call ColumnValues first before calling NumNonZeros for KidneyConstraint");
    EXPECT_TRUE(log.Has("ERROR", "You must call ColumnValues first before calling NumNonZeros for KidneyConstraint"));
}

TEST(DynamicConstraintTest, TakesItsValuesFromTheScriptAndClosesItsExecutor) {
    TempDir dir;
    const std::string path = dir.Write("size.lua", CriterionScript("size", "cycle:Size()"));
    Columns columns;
    auto events = std::make_shared<std::vector<std::string>>();
    {
        // Direction, bound and name come from the constructor, not from the script.
        DynamicConstraint row(std::make_shared<RecordingExecutor>(events), path, KidneyConstraint::LEQ, 7.5, "size");
        EXPECT_EQ(row.Op(), KidneyConstraint::LEQ);
        EXPECT_EQ(row.Bound(), 7.5);
        EXPECT_EQ(row.Name(), "size");
        row.SetCycleStrategy(columns.strategy);
        row.AltruisticMapper(columns.altruists);
        // Even with strategy and map set, NumNonZeros still needs ColumnValues to have run.
        EXPECT_EQ(Message([&] { (void)row.NumNonZeros(); }),
                  "You must call ColumnValues first before calling NumNonZeros for KidneyConstraint");
        row.Load();
        const double* values = row.ColumnValues();
        // cycle:Size() gives 2, 3, 3 for the cycles and alt_coeff gives 0 for both donors, hence
        // three non-zeros.
        EXPECT_EQ(std::vector<double>(values, values + 5), (std::vector<double>{2, 3, 3, 0, 0}));
        EXPECT_EQ(row.NumNonZeros(), 3);
        EXPECT_EQ(row.CycleCoeff(columns.all->GetCycle(0)), 2.0);
    }
    // Destroying the loaded row closed its executor once, after the single load.
    EXPECT_EQ(*events, (std::vector<std::string>{"run load size.lua", "run close"}));

    // A row never loaded closes nothing.
    events->clear();
    { DynamicConstraint row(std::make_shared<RecordingExecutor>(events), path, KidneyConstraint::GEQ, 1, "size"); }
    EXPECT_TRUE(events->empty());
    DynamicConstraint row(std::make_shared<RecordingExecutor>(events), path, KidneyConstraint::GEQ, 1, "size");
    // A strategy without all cycles makes the script row refuse with its own message.
    row.SetCycleStrategy(std::make_shared<FixedCycleStrategy>(nullptr));
    EXPECT_EQ(Message([&] { row.ColumnValues(); }),
              "Trying to get all the cycles when looking to do column generation");
}

TEST(DynamicConstraintTest, AsksTheScriptOncePerColumnSet) {
    TempDir dir;
    const std::string path = dir.Write("size.lua", CriterionScript("size", "cycle:Size()"));
    Columns columns;
    auto events = std::make_shared<std::vector<std::string>>();
    auto executor = std::make_shared<RecordingExecutor>(events);
    // The objective gets a clone that shares the counter. Computing its values asks the script
    // once.
    DynamicIPObjective objective(executor->Clone(), path, "size");
    (void)objective.ColumnValues(columns.all, columns.altruists);
    EXPECT_EQ(executor->ObjectiveCalls(), 1);

    // The criterion's row takes its objective's values; every later model
    // over the same columns reads them without asking the script.
    DynamicConstraint row(executor->Clone(), path, KidneyConstraint::GEQ, 7, "size");
    // A fresh row has values id 0, holding no shared values yet.
    EXPECT_EQ(row.ValuesId(), 0u);
    objective.HandValuesTo(row);
    // Column generation's models tell the shared values by their number:
    // the row's is its objective's, another criterion's differs.
    EXPECT_GT(objective.ValuesId(), 0u);
    EXPECT_EQ(row.ValuesId(), objective.ValuesId());
    EXPECT_NE(DynamicIPObjective(executor->Clone(), path, "size").ValuesId(), objective.ValuesId());
    // Repeats a model's setup on the row (strategy, map, Load) and reads back all its values.
    const auto values = [&](const std::shared_ptr<CycleStrategy>& strategy) {
        row.SetCycleStrategy(strategy);
        row.AltruisticMapper(columns.altruists);
        row.Load();
        const double* v = row.ColumnValues();
        return std::vector<double>(v, v + row.NumberOfColumns());
    };
    // Three models over the same columns see the same values, and the script is not asked again.
    for (int model = 0; model < 3; ++model) {
        EXPECT_EQ(values(columns.strategy), (std::vector<double>{2, 3, 3, 0, 0}));
        EXPECT_EQ(row.NumNonZeros(), 3);
    }
    EXPECT_EQ(executor->ObjectiveCalls(), 1);

    // Another list of as many columns, or the same list changed, is asked
    // anew.
    Columns other;
    other.all = std::make_shared<AllCyclesList>();
    // Three two-cycles: the same column count as before but different content, giving 2, 2, 2.
    for (int i = 0; i < 3; ++i) other.all->AddCycle(Entry(i + 1, {2 * i, 2 * i + 1}));
    // A new FixedCycleStrategy over the new list is passed, since other.strategy still holds the
    // list built in Columns' constructor.
    EXPECT_EQ(values(std::make_shared<FixedCycleStrategy>(other.all)), (std::vector<double>{2, 2, 2, 0, 0}));
    EXPECT_EQ(executor->ObjectiveCalls(), 2);
    // Adding a cycle changes the original list in place. The six columns then read 2, 2, 3, 3 in
    // the list's own order, followed by the donors' zeros.
    columns.all->AddCycle(Entry(4, {6, 7}));
    EXPECT_EQ(values(columns.strategy), (std::vector<double>{2, 2, 3, 3, 0, 0}));
    EXPECT_EQ(executor->ObjectiveCalls(), 3);
}

// MAX gives "Max"; MIN and the number 5 give "Min". The criterion name is inserted as given, and
// an empty one yields "MaxObjective".
TEST(DynamicIPObjectiveTest, NamesFollowSenseAndCriterion) {
    TempDir dir;
    const struct {
        const char* sense;
        const char* name;
        const char* expected;
    } cases[] = {
        {"IPObjective.MAX", "size", "MaxSizeObjective"},
        {"IPObjective.MIN", "size", "MinSizeObjective"},
        {"5", "size", "MinSizeObjective"},
        {"IPObjective.MAX", "2way", "Max2wayObjective"},
        {"IPObjective.MAX", "", "MaxObjective"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case overwrites the same script file.
        const std::string path = dir.Write("criterion.lua", CriterionScript("d", "1", c.sense));
        auto events = std::make_shared<std::vector<std::string>>();
        {
            DynamicIPObjective objective(std::make_shared<RecordingExecutor>(events), path, c.name);
            EXPECT_EQ(objective.Name(), c.expected);
            // Constructing the objective loads the script at once.
            EXPECT_EQ(*events, std::vector<std::string>{"run load criterion.lua"});
        }
        // Destroying the objective closes its executor.
        EXPECT_EQ(events->back(), "run close");
    }
}

TEST(DynamicIPObjectiveTest, ColumnValuesCountNonZeros) {
    TempDir dir;
    // The coefficient is 1 for two-cycles and 0 otherwise, so only the first column is non-zero.
    const std::string path = dir.Write("pairwise.lua", CriterionScript("d", "cycle:Size() == 2 and 1 or 0"));
    Columns columns;
    DynamicIPObjective objective(std::make_shared<LuaExecutor>(), path, "pairwise");
    // The values come back in an owning pointer. Five entries are read: three cycles, then two
    // donors.
    const auto values = objective.ColumnValues(columns.all, columns.altruists);
    EXPECT_EQ(std::vector<double>(values.get(), values.get() + 5), (std::vector<double>{1, 0, 0, 0, 0}));
    EXPECT_EQ(objective.NumNonZeros(), 1);
    EXPECT_EQ(objective.Sense(), IPObjective::MAX);
    EXPECT_TRUE(objective.AllIntegers());
}

}  // namespace
