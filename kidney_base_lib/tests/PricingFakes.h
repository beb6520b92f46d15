/*
 * Test doubles for pricing. FakeObjective and FakeRow give coefficients from a column's pair
 * transplants or from whether it is a chain. FakeAccessor stands in for a solved master programme,
 * with random duals and a dual ray, and computes reduced costs and Farkas values from them for any
 * column. Its rows are one per participant, then one per altruistic donor, then the added
 * criterion rows in AddRow order. Rows must be added before Randomise so their signs are drawn
 * correctly. ScopedSeed fixes the seeders' randomness for a scope, and Enumerate lists every cycle
 * and chain to check against.
 */
#ifndef KIDNEY_BASE_TEST_PRICING_FAKES_H
#define KIDNEY_BASE_TEST_PRICING_FAKES_H

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <unordered_set>
#include <vector>

#include "cycles/AllCyclesList.h"
#include "cycles/ColumnKey.h"
#include "cycles/CycleEntry.h"
#include "cycles/Cycles.h"
#include "frame/AlgorithmContext.h"
#include "graph/ExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "model/IPObjective.h"
#include "model/KidneyConstraint.h"
#include "model/ProblemInfo.h"
#include "model/ValueAccessor.h"
#include "pricing/RandomSeed.h"

// Pair transplants of a column: a chain's dummy transplant into its
// altruistic donor's node does not count.
inline double Transplants(const CycleEntry& entry) { return entry.Size() - (entry.AltruisticCycle() ? 1 : 0); }

// The longest column is a cycle of MaxCycleSize or a chain with one more node than its length.
// With cycles of 3 and chain length 4 the result is 5.
inline int LongestColumn(const ProblemInfo& info) {
    return std::max(info.MaxCycleSize(), info.AltruisticChainLength() + 1);
}

// Maximises the number of transplants.
class FakeObjective : public IPObjective {
public:
    // The sense defaults to maximising.
    explicit FakeObjective(ObjectiveSense sense = MAX) { sense_ = sense; }
    std::unique_ptr<double[]> ColumnValues(const std::shared_ptr<AllCyclesList>&,
                                           const std::shared_ptr<AltruisticEntryMap>&) override {
        return nullptr;
    }
    double AltCoeff(int) override { return 0.0; }
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override {
        // `calls` counts the coefficient queries so tests can see how often columns were priced.
        ++calls;
        return Transplants(*entry);
    }
    std::string Name() const override { return "fake"; }
    double Limit(const ProblemInfo& info) override { return LongestColumn(info); }
    bool AllIntegers() override { return true; }
    int calls = 0;
};

// An earlier criterion's row: the transplants (kind 0), or 1 for a chain
// (kind 1).
class FakeRow : public KidneyConstraint {
public:
    // The constant is 0.0; only the operator and kind vary.
    FakeRow(ConstraintOp op, int kind) : KidneyConstraint(op, 0.0), kind_(kind) {}
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override {
        return kind_ == 0 ? Transplants(*entry) : (entry->AltruisticCycle() ? 1.0 : 0.0);
    }
    double AltCoeff(int) override { return 0.0; }
    // A chain row's limit is 1, since a column is at most one chain.
    double Limit(const ProblemInfo& info) override { return kind_ == 0 ? LongestColumn(info) : 1.0; }
    const double* ColumnValues() override { return nullptr; }
    void Load() override {}
    std::string Name() const override { return "fake row"; }

private:
    int kind_;
};

// The rows of a pool with random duals and a random dual ray, signed as a
// maximising programme signs them: patient rows (<= 1) and <= rows of
// earlier criteria at least 0, >= rows at most 0, altruistic rows (= 1)
// either way.  Reduced costs and Farkas values are computed from them
// directly, so that an exhaustive list of columns can be checked.
class FakeAccessor : public ValueAccessor {
public:
    FakeAccessor(std::shared_ptr<ExchangeList> list, std::shared_ptr<InputData> input,
                 std::shared_ptr<IPObjective> objective)
        : list_(std::move(list)), input_(std::move(input)), objective_(std::move(objective)) {
        participants_ = list_->GetParticipantCount();
        int index = 0;
        for (const auto& item : *input_->GetIdMapperManager()->GetAltruisticEntries()) {
            // Altruist rows follow the participant rows, numbered in the map's key order of the
            // altruistic entries.
            altruistRow_[item.first] = participants_ + index++;
        }
        // Every row starts with dual 0, and the ray is an equal-sized copy of zeros.
        duals.assign(static_cast<std::size_t>(participants_ + index), 0.0);
        ray = duals;
    }

    // Random values; rows of earlier criteria are added with AddRow first.
    void Randomise(std::mt19937& random, double patientScale = 2.2) {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int row = 0; row < static_cast<int>(duals.size()); ++row) {
            const auto r = static_cast<std::size_t>(row);
            // Patient duals lie in [0, patientScale); about 30% of their ray values are 0, the
            // rest lie in [0, 1).
            if (row < participants_) {
                duals[r] = patientScale * unit(random);
                ray[r] = unit(random) < 0.3 ? 0.0 : unit(random);
            } else if (row < FirstCriterionRow()) {
                // Altruistic rows are equalities, so their duals (in [-1.5, 1.5)) and ray values
                // (in [-1, 1)) may take either sign.
                duals[r] = 3.0 * unit(random) - 1.5;
                ray[r] = 2.0 * unit(random) - 1.0;
            } else {
                // A >= row gets a non-positive value and any other row a non-negative one,
                // matching a maximising programme; duals stay within 0.3 in size.
                const double sign =
                    rows_[r - static_cast<std::size_t>(FirstCriterionRow())]->Op() == KidneyConstraint::GEQ ? -1.0
                                                                                                            : 1.0;
                duals[r] = 0.3 * sign * unit(random);
                ray[r] = sign * unit(random);
            }
        }
    }
    void AddRow(std::shared_ptr<KidneyConstraint> row) {
        rows_.push_back(std::move(row));
        duals.push_back(0.0);
        ray.push_back(0.0);
    }
    // Index of the first row added with AddRow.
    int FirstCriterionRow() const { return participants_ + static_cast<int>(altruistRow_.size()); }

    // c - the duals of every row the column is in.
    double ReducedCost(const std::shared_ptr<CycleEntry>& entry, double coefficient) override {
        return coefficient - RowSum(entry, duals);
    }
    // The Farkas value is the negated sum of the column's ray values.
    double FarkasValue(const std::shared_ptr<CycleEntry>& entry) const { return -RowSum(entry, ray); }

    // at() throws on an index outside the rows.
    double Dual(int i) override { return duals.at(static_cast<std::size_t>(i)); }
    int NumberOfConstraints() override { return static_cast<int>(duals.size()); }
    std::shared_ptr<KidneyConstraint> Constraint(int i) override {
        // Patient and altruist rows have no constraint object, so they give nullptr.
        const int at = i - FirstCriterionRow();
        return at >= 0 && at < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(at)] : nullptr;
    }
    bool HasPositiveReducedCost(std::shared_ptr<CycleEntry> entry, std::shared_ptr<ExchangeList>,
                                std::shared_ptr<InputData>, double coefficient) override {
        return ReducedCost(entry, coefficient) > Epsilon();
    }
    bool HasNegativeReducedCost(std::shared_ptr<CycleEntry> entry, std::shared_ptr<ExchangeList>,
                                std::shared_ptr<InputData>, double coefficient) override {
        return ReducedCost(entry, coefficient) < -Epsilon();
    }
    bool HasPositiveFarkasValue(std::shared_ptr<CycleEntry> entry, std::shared_ptr<ExchangeList>,
                                std::shared_ptr<InputData>, const std::vector<double>& values) override {
        // This uses the values passed in, not the stored ray.
        return -RowSum(entry, values) > Epsilon();
    }
    double Epsilon() override { return 1e-7; }
    int RowId(int i) override { return i; }
    std::vector<double> FarkasRay() override {
        ++rayCalls;
        return ray;
    }
    bool IsInfeasible() override { return infeasible; }
    // Columns whose key is in `refused` may not enter.
    bool MayEnter(const std::shared_ptr<CycleEntry>& entry) override { return refused.count(ColumnKey(*entry)) == 0; }
    // Answers from `known` (reduced costs by key: participant, donor, ...),
    // counting the keys it was asked.
    bool KnownAtMost(const int32_t* pairs, std::size_t size, double threshold) override {
        // The key is the 2 * size integers at `pairs`. Every query is recorded in `asked`,
        // including keys not in `known`.
        const std::vector<int32_t> key(pairs, pairs + 2 * size);
        asked.push_back(key);
        const auto found = known.find(key);
        // An unknown key answers false, as if its cost were not known to be low.
        return found != known.end() && found->second <= threshold;
    }

    std::map<std::vector<int32_t>, double> known;
    std::vector<std::vector<int32_t>> asked;
    std::vector<double> duals;
    std::vector<double> ray;
    bool infeasible = false;
    int rayCalls = 0;
    std::unordered_set<ColumnKey, ColumnKey::Hasher> refused;

private:
    // Adds the row value of each participant and, for an altruistic donor's node, its altruist row
    // too. Each criterion row adds its value times the column's coefficient. For a chain of node a
    // and patient p with one kind-0 row: values[p] + values[a] + values[altruist row of a] +
    // values[criterion] * 1.
    double RowSum(const std::shared_ptr<CycleEntry>& entry, const std::vector<double>& values) const {
        double sum = 0.0;
        for (int32_t p : entry->Participants()) {
            sum += values[static_cast<std::size_t>(p)];
            const auto altruist = altruistRow_.find(p);
            if (altruist != altruistRow_.end()) {
                sum += values[static_cast<std::size_t>(altruist->second)];
            }
        }
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            sum += values[static_cast<std::size_t>(FirstCriterionRow()) + i] * rows_[i]->CycleCoeff(entry);
        }
        return sum;
    }

    std::shared_ptr<ExchangeList> list_;
    std::shared_ptr<InputData> input_;
    std::shared_ptr<IPObjective> objective_;
    int participants_ = 0;
    std::map<int32_t, int> altruistRow_;
    std::vector<std::shared_ptr<KidneyConstraint>> rows_;
};

// The seeders' random draws fixed for the scope.
class ScopedSeed {
public:
    // The seed is fixed on construction and released on destruction; copying is deleted so the
    // release happens exactly once.
    explicit ScopedSeed(unsigned seed) { RandomSeed::Fix(seed); }
    ~ScopedSeed() { RandomSeed::Release(); }
    ScopedSeed(const ScopedSeed&) = delete;
    ScopedSeed& operator=(const ScopedSeed&) = delete;
};

// Every cycle and chain of the pool, by the full enumeration.
inline std::shared_ptr<AllCyclesList> Enumerate(const std::shared_ptr<ExchangeList>& list,
                                                const std::shared_ptr<InputData>& input,
                                                const std::shared_ptr<AlgorithmContext>& context) {
    // The enumeration uses the input's weight configuration and altruistic entries.
    Cycles cycles(list, context, input->GetWeightConfig(), input->GetIdMapperManager()->GetAltruisticEntries());
    cycles.Run();
    return cycles.GetAllCycles();
}

#endif
