/*
 * Test doubles shared by the CPLEX model tests. They include a cycle strategy that returns a
 * prepared cycle list and never prices new columns, an objective with a fixed value per column,
 * and an earlier-criterion row with coefficients by cycle id and by altruistic node. SmallPool
 * builds the arcs, input data, cycles, strategy and contexts of one small pool. Tests change
 * SmallPool's members before building a model, and must rebuild strategy whenever they replace
 * cycles, since the strategy keeps its own pointer to the list.
 */
#ifndef KIDNEY_CPLEX_TEST_MODEL_FIXTURES_H
#define KIDNEY_CPLEX_TEST_MODEL_FIXTURES_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/AlgorithmContext.h"
#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleStrategy.h"
#include "graph/ExchangeList.h"
#include "algorithm/FinderContext.h"
#include "model/IPObjective.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "model/KidneyConstraint.h"
#include "input/PDPairEntry.h"

// A cycle strategy that hands out a list made by the test (or none).
class FixedCycleStrategy : public CycleStrategy {
public:
    FixedCycleStrategy(std::shared_ptr<ExchangeList> list, std::shared_ptr<InputData> input,
                       std::shared_ptr<AllCyclesList> cycles)
        : CycleStrategy(std::move(list), std::move(input), std::make_shared<AlgorithmContext>()),
          cycles_(std::move(cycles)) {}
    // No seed cycles and an empty pricing result: this strategy never produces new columns.
    std::shared_ptr<CycleList> Seed() override { return nullptr; }
    PricingResult FindColumns(std::shared_ptr<ValueAccessor>, std::shared_ptr<IPObjective>) override {
        return PricingResult();
    }
    std::shared_ptr<AllCyclesList> GetAllCycles() override { return cycles_; }
    // A null list makes HasAllCycles false, which CPlexKidneyModel's Build reports as an error.
    bool HasAllCycles() const override { return cycles_ != nullptr; }
    void PrepareColumns() override {}
    void StartPricing() override {}
    bool ResetPricingMode() override { return false; }

private:
    std::shared_ptr<AllCyclesList> cycles_;
};

// An objective with one given value per column.
class FixedObjective : public IPObjective {
public:
    // sense_ belongs to IPObjective, so it is set in the body after the base is built.
    FixedObjective(std::vector<double> values, ObjectiveSense sense) : values_(std::move(values)) { sense_ = sense; }
    std::unique_ptr<double[]> ColumnValues(const std::shared_ptr<AllCyclesList>&,
                                           const std::shared_ptr<AltruisticEntryMap>&) override {
        // Values are copied in order, whatever cycles and altruistic entries are passed; tests
        // give one per column, cycles first, then any unused-donor column.
        std::unique_ptr<double[]> values(new double[values_.size()]);
        std::copy(values_.begin(), values_.end(), values.get());
        return values;
    }
    // The per-donor and per-cycle coefficients and the limit are all 0; the tests give the
    // objective through ColumnValues alone.
    double AltCoeff(int) override { return 0.0; }
    double CycleCoeff(std::shared_ptr<CycleEntry>) override { return 0.0; }
    std::string Name() const override { return "FixedObjective"; }
    double Limit(const ProblemInfo&) override { return 0.0; }
    bool AllIntegers() override { return true; }

private:
    std::vector<double> values_;
};

// A row of an earlier criterion with given coefficients: by cycle id, and by
// altruistic donor node; every other column 0.
class FixedRow : public KidneyConstraint {
public:
    FixedRow(std::string name, ConstraintOp op, double bound, std::map<int, double> cycles,
             std::map<int, double> altruists = {})
        : KidneyConstraint(op, bound),
          name_(std::move(name)),
          cycles_(std::move(cycles)),
          altruists_(std::move(altruists)) {}
    // A cycle missing from the map gets 0, so an empty map gives an all-zero row.
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override {
        const auto found = cycles_.find(entry->Id());
        return found == cycles_.end() ? 0.0 : found->second;
    }
    // Keyed by the altruistic donor's node (4 in SmallPool), not by the donor id.
    double AltCoeff(int index) override {
        const auto found = altruists_.find(index);
        return found == altruists_.end() ? 0.0 : found->second;
    }
    double Limit(const ProblemInfo&) override { return 0.0; }
    const double* ColumnValues() override { return nullptr; }
    // Counts the model's Load calls; the layout test expects one per model.
    void Load() override { ++loads; }
    std::string Name() const override { return name_; }

    int loads = 0;

private:
    std::string name_;
    std::map<int, double> cycles_;
    std::map<int, double> altruists_;
};

// A small pool in internal ids: pairs 0 to 3 and the altruistic donor 10,
// whose node is 4.  Its cycles, in column order:
//   0: the two-cycle 0-1            (2 transplants)
//   1: the chain from donor 10 to 2 (2 participants: 4 and 2)
//   2: the three-cycle 1-2-3        (3 transplants)
// then column 3: donor 10 left unused.  Rows: c0 to c4, c_a_0_leq, c_a_0_geq.
struct SmallPool {
    SmallPool() {
        auto entries = std::make_shared<PDPairEntryList>();
        // arc(source, donor, recipient): the donor of node source gives to node recipient; the
        // altruistic flag marks donor 10, who has no patient.
        auto arc = [&](int source, int donor, int recipient, bool altruistic = false) {
            entries->push_back(std::make_shared<PDPairEntry>(source, donor, recipient, 1.0, 40, altruistic));
            return entries->back();
        };
        arc(0, 5, 1);
        arc(1, 6, 0);
        arc(1, 6, 2);
        arc(2, 7, 3);
        arc(3, 8, 1);
        arc(2, 7, 4);  // back to the altruistic donor's node: ends a chain
        const auto altruist = arc(4, 10, 2, true);
        // The exchange list, the input and the altruistic map all hold the same entries.
        list = std::make_shared<ExchangeList>(entries);
        input = std::make_shared<InputData>();
        input->SetEntries(entries);
        input->SetIdMapperManager(std::make_shared<IdMapperManager>());
        (*input->GetIdMapperManager()->GetAltruisticEntries())[4] = altruist;

        cycles = std::make_shared<AllCyclesList>();
        // Ids 1, 2 and 3 are added in that order, which fixes column order 0, 1, 2; FixedRow and
        // ChosenIds go by id, objective values by column order.
        cycles->AddCycle(Cycle(1, {{0, 5}, {1, 6}}));
        auto chain = Cycle(2, {{2, 7}, {4, 10}});
        // Marking the chain altruistic with donor 10 ties it to the altruistic entry at node 4.
        chain->SetAltruistic(true);
        chain->SetAltruisticDonor(10);
        cycles->AddCycle(chain);
        cycles->AddCycle(Cycle(3, {{1, 6}, {2, 7}, {3, 8}}));
        cycles->SetTotalNumberOfCycles(3);
        strategy = std::make_shared<FixedCycleStrategy>(list, input, cycles);
        context = std::make_shared<AlgorithmContext>();
        // The finder context's criterion "size" shows up in the algorithm's name.
        finder = std::make_shared<FinderContext>("size", 3);
    }

    // Pairs are (node, donor), added in order; the id is set after all pairs are in.
    static std::shared_ptr<CycleEntry> Cycle(int id, const std::vector<std::pair<int, int>>& pairs) {
        auto entry = std::make_shared<CycleEntry>();
        for (const auto& pair : pairs) {
            entry->AddPair(pair.first, pair.second);
        }
        entry->SetId(id);
        return entry;
    }

    std::shared_ptr<InputData> input;
    std::shared_ptr<ExchangeList> list;
    std::shared_ptr<AllCyclesList> cycles;
    std::shared_ptr<FixedCycleStrategy> strategy;
    std::shared_ptr<AlgorithmContext> context;
    std::shared_ptr<FinderContext> finder;
};

#endif
