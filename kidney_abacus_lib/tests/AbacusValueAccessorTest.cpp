// The pricing searches' view of a node's programme, read while the search
// runs: row ids, duals behind the reduced-cost tests, and Farkas values of
// an infeasible programme with their rows checked.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "ColumnValueTable.h"
#include "HandMadeProgramme.h"
#include "PricingFakes.h"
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

namespace {

// The key of an entry as the master's table files it.
std::vector<int32_t> KeyOf(const CycleEntry& entry) {
    std::vector<int32_t> key;
    for (const int32_t p : entry.Participants()) {
        key.push_back(p);
        key.push_back(entry.KeyDonor(p));
    }
    return key;
}

// The quick test of a column's reduced cost from what the master's table
// knows of it (KnownAtMost), against c - y'a over every row: for cycles,
// chains, alternatives (another donor) and a repeated match (the same donor
// with another weight), in every state of knowledge.  It answers "at most t"
// exactly where the known values bound the reduced cost by t: a >= row not
// asked yet adds at most its dual's size times its limit, a <= row not asked
// yet (with a dual) leaves the cost unknown, and so does an unknown
// objective.
TEST(AbacusValueAccessorTest, KnownAtMostAnswersFromTheKnownValuesAndTheLimitsOfTheOthers) {
    HandMadeProgramme programme;
    programme.allIntegers = false;
    // Patient 1002 is wanted (>= row) but only the light two-way with 1001
    // holds it at first, against the heavy two-way of 1000 and 1001; the
    // chain competes for 1000.  Over the searches every kind of row gets a
    // dual other than 0.
    programme.strategy->seeds = {programme.Cycle({1000, 1001}, 10), programme.Cycle({1001, 1002}, 1),
                                 programme.Chain({1000}, 5)};
    programme.strategy->hidden = {programme.Cycle({1000, 1001, 1002}, 3), programme.Chain({1000, 1002}, 7),
                                  programme.Cycle({1000, 1002}, 4)};
    programme.AddRow(KidneyConstraint::LEQ, 1, {1001});
    programme.AddRow(KidneyConstraint::GEQ, 1, {1002});
    const auto master = programme.Master();

    struct Column {
        const char* what;
        std::vector<int> patients;  // external ids; a chain starts at 9000
        double weight;
        int otherDonor;  // added to the donor id of patient 1001
        bool repeated;   // the transplant from the first patient uses a repeated match
    };
    const Column columns[] = {
        {"two-way", {1000, 1001}, 2.5, 0, false},
        {"three-way", {1000, 1001, 1002}, 3.7, 0, false},
        {"chain of one", {9000, 1000}, 1.2, 0, false},
        {"chain of two", {9000, 1000, 1002}, 2.9, 0, false},
        {"alternative of the two-way", {1000, 1001}, 4.1, 5, false},
        {"repeated match of the two-way", {1000, 1001}, 6.3, 0, true},
    };
    // What is asked of the scripts before the test, in this order: the
    // objective (-1) and the rows of earlier criteria (their index).
    const std::vector<std::vector<int>> knowledge = {{}, {-1}, {-1, 0}, {-1, 1}, {-1, 0, 1}, {-1, 1, 0}};
    const double limit = 3.0;  // the rows' limit (CountRow)

    int search = 0;
    std::vector<std::string> failures;  // the search runs with the output silenced
    int checked = 0, unknownGeq = 0, unknownLeq = 0, chains = 0, patients = 0;
    programme.strategy->onSearch = [&](ValueAccessor& accessor) {
        if (accessor.IsInfeasible()) return;
        ++search;
        std::vector<double> duals;
        for (int i = 0; i < accessor.NumberOfConstraints(); ++i) duals.push_back(accessor.Dual(i));
        const int first = master->FirstDynamicRow();
        for (std::size_t s = 0; s < knowledge.size(); ++s) {
            // Fresh donor ids for every search and state: keys the table has not met.
            const int donors = 1000 * search + 100 * static_cast<int>(s);
            for (const Column& c : columns) {
                const std::string what =
                    std::string(c.what) + ", search " + std::to_string(search) + ", state " + std::to_string(s) + ": ";
                auto entry = std::make_shared<CycleEntry>();
                for (const int patient : c.patients) {
                    const int node = programme.Node(patient);
                    entry->AddPair(node, donors + node + (patient == 1001 ? c.otherDonor : 0));
                }
                if (c.patients.front() == 9000) {
                    entry->SetAltruistic(true);
                    entry->SetAltruisticDonor(donors + programme.Node(9000));
                }
                entry->SetWeight(c.weight);
                if (c.repeated) entry->SetRepeat(programme.Node(c.patients[0]), programme.Node(c.patients[1]), 2);

                std::vector<bool> known(programme.rows->size(), false);
                bool objectiveKnown = false;
                for (const int asked : knowledge[s]) {
                    if (asked < 0) {
                        master->GetObjective()->CycleCoeff(entry);
                        objectiveKnown = true;
                    } else {
                        master->Constraints()[static_cast<std::size_t>(asked)]->CycleCoeff(entry);
                        known[static_cast<std::size_t>(asked)] = true;
                    }
                }
                const auto a = Coefficients(programme, *master, entry);
                const double exact = c.weight - Dot(duals, a);
                // The bound the known values give: exact terms where known.
                bool bounded = objectiveKnown;
                double bound = c.weight;
                for (int i = 0; i < first; ++i)
                    bound -= duals[static_cast<std::size_t>(i)] * a[static_cast<std::size_t>(i)];
                for (std::size_t j = 0; j < programme.rows->size(); ++j) {
                    const double y = duals[static_cast<std::size_t>(first) + j];
                    if (y == 0.0) continue;
                    if (known[j]) {
                        bound -= y * a[static_cast<std::size_t>(first) + j];
                    } else if ((*programme.rows)[j]->Op() == KidneyConstraint::GEQ) {
                        bound += std::fabs(y) * limit;
                        ++unknownGeq;
                    } else {
                        bounded = false;
                        ++unknownLeq;
                    }
                }
                if (entry->AltruisticCycle() && duals[static_cast<std::size_t>(master->ParticipantCount())] != 0.0) {
                    ++chains;
                }
                for (int i = 0; i < master->ParticipantCount(); ++i) {
                    if (a[static_cast<std::size_t>(i)] != 0.0 && duals[static_cast<std::size_t>(i)] != 0.0) {
                        ++patients;
                        break;
                    }
                }
                const auto key = KeyOf(*entry);
                const auto size = key.size() / 2;
                const auto expect = [&](bool holds, const std::string& claim) {
                    if (!holds) failures.push_back(what + claim);
                };
                const std::string values =
                    " (exact " + std::to_string(exact) + ", bound " + std::to_string(bound) + ")";
                expect(exact <= bound + 1e-9, "the bound is no bound" + values);
                if (bounded) {
                    expect(accessor.KnownAtMost(key.data(), size, bound + 1e-3), "not at most its bound" + values);
                    expect(!accessor.KnownAtMost(key.data(), size, bound - 1e-3), "below its bound" + values);
                } else {
                    expect(!accessor.KnownAtMost(key.data(), size, 1e9), "bounded without its values" + values);
                }
                expect(!accessor.KnownAtMost(key.data(), size, exact - 1e-3), "below the exact cost" + values);
                ++checked;
            }
        }
    };
    ASSERT_EQ(master->optimize(), AbaMaster::Status::Optimal);
    for (const auto& failure : failures) ADD_FAILURE() << failure;
    EXPECT_GT(checked, 0);
    EXPECT_GT(unknownGeq, 0);
    EXPECT_GT(unknownLeq, 0);
    EXPECT_GT(chains, 0);
    EXPECT_GT(patients, 0);
}

}  // namespace

namespace {

// The scan of the known values stands in for a search only when the table
// holds every column of the pool: as many columns as the pool has, each a
// column of the pool.  The pool gives one match twice (the same donor to
// the same patient with another score): two columns of their own.
TEST(AbacusValueAccessorTest, TheScanOfKnownValuesStandsInForASearchOnlyOverEveryColumnOfThePool) {
    const struct {
        const char* what;
        bool dropOne;  // one column of the pool is not seeded
        bool foreign;  // a column that is none of the pool's is seeded
        bool scans;
    } cases[] = {
        {"every column", false, false, true},
        {"one column missing", true, false, false},
        {"one column missing and a foreign one in its place", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HandMadeProgramme programme;
        programme.pool.Arc(5000, 1001, 80);
        programme.pool.Build();
        programme.context->SetAltruisticChainLength(2);
        programme.strategy =
            std::make_shared<ScriptedStrategy>(programme.pool.list, programme.pool.input, programme.context);
        programme.store = std::make_shared<DataStore>(programme.pool.input, programme.pool.list, programme.strategy,
                                                      programme.context);
        programme.strategy->SetDataStore(programme.store);
        const auto all = Enumerate(programme.pool.list, programme.pool.input, programme.context);
        const auto pool = static_cast<std::size_t>(all->TotalNumberOfCycles());
        std::set<std::vector<int32_t>> keys;
        for (std::size_t i = 0; i < pool; ++i) {
            const auto entry = all->GetCycle(static_cast<int32_t>(i));
            keys.insert(KeyOf(*entry));
            if (!c.dropOne || i + 1 < pool) programme.strategy->seeds.push_back(entry);
        }
        ASSERT_EQ(keys.size(), pool);
        if (c.foreign) {
            auto foreign = programme.Cycle({1000, 1001}, 1);
            foreign->AddPair(programme.Node(1000), 99);  // no such donor
            programme.strategy->seeds.push_back(foreign);
        }
        const auto master = programme.Master();
        int searches = 0;
        std::vector<std::string> failures;  // the search runs with the output silenced
        programme.strategy->onSearch = [&](ValueAccessor& accessor) {
            if (searches++ > 0) return;
            if (master->Values().Columns() != programme.strategy->seeds.size()) failures.push_back("seeds not filed");
            std::set<std::vector<int32_t>> offered;
            const auto offer = [&](const int32_t* pairs, std::size_t size) {
                offered.insert(std::vector<int32_t>(pairs, pairs + 2 * size));
                return false;
            };
            if (accessor.ScanKnown(pool, -1e9, offer) != c.scans) failures.push_back("scanned or not");
            if (offered != (c.scans ? keys : std::set<std::vector<int32_t>>())) failures.push_back("offered");
            offered.clear();
            if (accessor.ScanKnown(pool, 1e9, offer) != c.scans || !offered.empty()) {
                failures.push_back("offered a column known to fail");
            }
        };
        ASSERT_EQ(master->optimize(), AbaMaster::Status::Optimal);
        EXPECT_GT(searches, 0);
        for (const auto& failure : failures) ADD_FAILURE() << failure;
    }
}

}  // namespace
