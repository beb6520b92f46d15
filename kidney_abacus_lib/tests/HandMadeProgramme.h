#ifndef KIDNEY_ABACUS_TEST_HAND_MADE_PROGRAMME_H
#define KIDNEY_ABACUS_TEST_HAND_MADE_PROGRAMME_H

// A column-generation programme small enough to solve by hand: three pairs
// (patients 1000 to 1002, each pair's donor compatible with the other two
// patients) and one altruistic donor (node 9000, compatible with patient
// 1000; when asked, a second one whose node 9001 the first gives to, and
// who gives to patient 1001), hand-written columns with their own weights, rows of earlier
// criteria that count chosen patients, and a cycle strategy that seeds and
// prices from fixed lists.  The master's root node can be watched: how the
// search started and what the root decided when its programme converged.

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AbacusKidneyColGenMaster.h"
#include "AbacusKidneyColGenSub.h"
#include "BoundsCalculator.h"
#include "PoolBuilder.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleStrategy.h"
#include "frame/AlgorithmContext.h"
#include "matching/DataStore.h"
#include "model/IPObjective.h"
#include "model/KidneyConstraint.h"
#include "model/ValueAccessor.h"

// Each column's weight (CycleWeight) is its coefficient; an unused
// altruistic donor counts 0.
class WeightObjective : public IPObjective {
public:
    explicit WeightObjective(bool allIntegers) : allIntegers_(allIntegers) {}
    std::unique_ptr<double[]> ColumnValues(const std::shared_ptr<AllCyclesList>&,
                                           const std::shared_ptr<AltruisticEntryMap>&) override {
        return nullptr;
    }
    double AltCoeff(int) override { return 0.0; }
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override { return entry->CycleWeight(); }
    std::string Name() const override { return "weight of the hand-made columns"; }
    double Limit(const ProblemInfo&) override { return 10.0; }
    bool AllIntegers() override { return allIntegers_; }

private:
    bool allIntegers_;
};

// An earlier criterion's row: a column's coefficient is the number of its
// participants among the given ones.
class CountRow : public KidneyConstraint {
public:
    CountRow(ConstraintOp op, double bound, std::set<int> counted)
        : KidneyConstraint(op, bound), counted_(std::move(counted)) {}
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override {
        double count = 0.0;
        for (int32_t p : entry->Participants()) count += counted_.count(p) ? 1.0 : 0.0;
        return count;
    }
    double AltCoeff(int) override { return 0.0; }
    double Limit(const ProblemInfo&) override { return 3.0; }
    const double* ColumnValues() override { return nullptr; }
    void Load() override {}
    std::string Name() const override { return "count row"; }

private:
    std::set<int> counted_;
};

// The bounds a criterion hands the master: none unless given (-1 and 1e30
// stand for none).
class GivenBounds : public BoundsCalculator {
public:
    double PrimalBound(std::shared_ptr<DataStore>) override { return primal; }
    double DualBound(std::shared_ptr<DataStore>) override { return dual; }
    double primal = -1.0;
    double dual = 1e30;
};

// Seeds the seed list and prices from the hidden list through the node's
// accessor: improving columns on a feasible programme, columns with a
// positive Farkas value on an infeasible one.  Records the pricing mode and
// step limit each search ran under; `complete` decides which searches cover
// everything (the others are cut short and offer nothing).  A search that
// ends past the strategy's deadline is cut short too, as a real one is.
class ScriptedStrategy : public CycleStrategy {
public:
    struct Search {
        int mode;
        int steps;
        bool infeasible;
    };

    using CycleStrategy::CycleStrategy;

    std::shared_ptr<CycleList> Seed() override { return std::make_shared<CycleList>(seeds); }
    PricingResult FindColumns(std::shared_ptr<ValueAccessor> accessor,
                              std::shared_ptr<IPObjective> objective) override {
        searches.push_back({pricingMode, algorithmContext_->pricingSteps, accessor->IsInfeasible()});
        if (onSearch) onSearch(*accessor);
        PricingResult result;
        result.complete = (!complete || complete(searches.back())) && !deadline_.Expired();
        if (!result.complete) return result;
        const bool farkas = accessor->IsInfeasible();
        const std::vector<double> ray = farkas ? accessor->FarkasRay() : std::vector<double>();
        for (const auto& column : hidden) {
            if (!accessor->MayEnter(column)) continue;
            const bool offered = farkas ? accessor->HasPositiveFarkasValue(column, exchangeList_, inputData_, ray)
                                        : accessor->HasPositiveReducedCost(column, exchangeList_, inputData_,
                                                                           objective->CycleCoeff(column));
            if (offered) result.columns->push_back(column);
        }
        return result;
    }
    // With listsAbove, every hidden column above the floor, or incomplete
    // past the limit; without, nothing (incomplete).
    PricingResult FindColumnsAbove(std::shared_ptr<ValueAccessor> accessor, std::shared_ptr<IPObjective> objective,
                                   double floor, int limit) override {
        PricingResult result;
        if (!listsAbove) return result;
        floors.push_back(floor);
        for (const auto& column : hidden) {
            if (accessor->MayEnter(column) && accessor->ReducedCost(column, objective->CycleCoeff(column)) > floor) {
                result.columns->push_back(column);
            }
        }
        result.complete = limit <= 0 || static_cast<int>(result.columns->size()) <= limit;
        return result;
    }
    std::shared_ptr<AllCyclesList> GetAllCycles() override { return nullptr; }
    bool HasAllCycles() const override { return false; }
    void PrepareColumns() override {}
    void StartPricing() override { pricingMode = startMode; }
    bool ResetPricingMode() override { return pricingMode == 0; }
    std::chrono::steady_clock::time_point Deadline() const { return deadline_.When(); }

    CycleList seeds;
    CycleList hidden;
    std::vector<Search> searches;
    int startMode = 1;                             // the mode a new master starts in
    std::function<bool(const Search&)> complete;   // empty: every search is complete
    std::function<void(ValueAccessor&)> onSearch;  // called first in every search
    bool listsAbove = false;
    std::vector<double> floors;  // of each FindColumnsAbove
};

// The master with its root watched.
class WatchedMaster : public AbacusKidneyColGenMaster {
public:
    using AbacusKidneyColGenMaster::AbacusKidneyColGenMaster;

    // Called at the root when its programme has converged, before it decides
    // how to branch.
    std::function<void(AbacusKidneyColGenSub&)> atRootBranching;
    // The primal bound the search started from (after the starting solution).
    bool startedWithPrimal = false;
    double startingPrimal = 0.0;
    // Whether the root ended the search itself (no branching), and whether a
    // primal bound was known once it had decided.
    bool rootClosed = false;
    bool primalAfterRoot = false;

protected:
    AbaSub* firstSub() override;
};

class WatchedRoot : public AbacusKidneyColGenSub {
public:
    explicit WatchedRoot(WatchedMaster* master) : AbacusKidneyColGenSub(master), watched_(master) {}

protected:
    int generateBranchRules(std::vector<AbaBranchRule>& rules) override {
        if (watched_->atRootBranching) watched_->atRootBranching(*this);
        const int answer = AbacusKidneyColGenSub::generateBranchRules(rules);
        watched_->rootClosed = answer == 1;
        watched_->primalAfterRoot = watched_->primalBoundAvailable();
        return answer;
    }

private:
    WatchedMaster* watched_;
};

inline AbaSub* WatchedMaster::firstSub() {
    startedWithPrimal = primalBoundAvailable();
    startingPrimal = primalBound();
    return new WatchedRoot(this);
}

// The pool, the run's settings and the criterion's parts; Master() makes the
// master from them as they are then.
struct HandMadeProgramme {
    explicit HandMadeProgramme(bool secondAltruist = false) {
        for (int i = 0; i < 3; ++i) pool.Donor(5000 + i, 1000 + i, 40);
        pool.Donor(8000, 9000, 40, true);
        if (secondAltruist) pool.Donor(8001, 9001, 40, true);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                if (i != j) pool.Arc(5000 + i, 1000 + j, 50);
            }
        }
        pool.Arc(8000, 1000, 50);
        if (secondAltruist) pool.Arc(8000, 9001, 50).Arc(8001, 1001, 50);
        pool.Build();
        context = std::make_shared<AlgorithmContext>();
        context->pricingSteps = 100;
        strategy = std::make_shared<ScriptedStrategy>(pool.list, pool.input, context);
        store = std::make_shared<DataStore>(pool.input, pool.list, strategy, context);
        strategy->SetDataStore(store);
    }

    // Internal id of an external patient id (9000: the altruistic donor's node).
    int Node(int external) const { return pool.Patient(external); }

    // A cycle of the given patients (external ids) in that order.
    std::shared_ptr<CycleEntry> Cycle(const std::vector<int>& patients, double weight) const {
        auto entry = std::make_shared<CycleEntry>();
        for (int patient : patients) entry->AddPair(Node(patient), Node(patient));
        entry->SetWeight(weight);
        return entry;
    }
    // The chain from the altruistic donor of the node (9000 or 9001) to the
    // given patients.
    std::shared_ptr<CycleEntry> Chain(const std::vector<int>& patients, double weight, int node = 9000) const {
        std::vector<int> all = {node};
        all.insert(all.end(), patients.begin(), patients.end());
        auto entry = Cycle(all, weight);
        entry->SetAltruistic(true);
        entry->SetAltruisticDonor(pool.input->GetIdMapperManager()->GetAltruisticEntries()->at(Node(node))->donor);
        return entry;
    }
    // A row of an earlier criterion counting the given patients (external ids).
    void AddRow(KidneyConstraint::ConstraintOp op, double bound, const std::vector<int>& patients) {
        std::set<int> counted;
        for (int patient : patients) counted.insert(Node(patient));
        rows->push_back(std::make_shared<CountRow>(op, bound, counted));
    }

    std::unique_ptr<WatchedMaster> Master() const {
        return std::make_unique<WatchedMaster>(pool.input, pool.list, context,
                                               std::make_shared<WeightObjective>(allIntegers), strategy, rows, nullptr,
                                               store, bounds);
    }

    PoolBuilder pool;
    std::shared_ptr<AlgorithmContext> context;
    std::shared_ptr<ScriptedStrategy> strategy;
    std::shared_ptr<DataStore> store;
    std::shared_ptr<GivenBounds> bounds = std::make_shared<GivenBounds>();
    std::shared_ptr<std::vector<std::shared_ptr<KidneyConstraint>>> rows =
        std::make_shared<std::vector<std::shared_ptr<KidneyConstraint>>>();
    bool allIntegers = true;
};

#endif
