#ifndef KIDNEY_SOLVER_MODEL_H
#define KIDNEY_SOLVER_MODEL_H

#include <cstdint>
#include <memory>
#include <vector>

#include "model/IPObjective.h"
#include "input/PDPairEntry.h"
#include "frame/Timeable.h"

class AlgorithmContext;
class BoundsCalculator;
class CycleStrategy;
class DataStore;
class ExchangeList;
class FinderContext;
class InputData;
class KidneyConstraint;

using KidneyConstraintList = std::vector<std::shared_ptr<KidneyConstraint>>;

// The base of every back-end model.  One model is built for one criterion:
// it gathers the exchange list, the altruistic donors, the cycle strategy,
// the objective and the rows earlier criteria left behind, and Build turns
// them into the back-end's own problem.
//
// Calling order: construct; SetCycleStrategy, SetObjective,
// SetBoundsCalculator, SetDataStore; AddConstraint for each earlier row in
// order; SetTimer; Build.  The counts are valid after Build.
class SolverModel : public Timeable {
public:
    SolverModel(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                std::shared_ptr<AlgorithmContext> algorithmContext, std::shared_ptr<FinderContext> finderContext);
    ~SolverModel() override = default;

    virtual std::shared_ptr<FinderContext> GetFinderContext() const { return finderContext_; }
    virtual int32_t NumberOfRows() const { return numberOfRows_; }
    virtual int32_t NumberOfColumns() const { return numberOfColumns_; }
    // Hands the row the model's exchange list, altruistic entries and cycle
    // strategy (set the strategy first), loads it unless it says it is
    // loaded, and appends it.
    virtual void AddConstraint(std::shared_ptr<KidneyConstraint> constraint);
    virtual KidneyConstraintList& Constraints() { return *constraints_; }
    virtual std::shared_ptr<KidneyConstraintList> ConstraintList() const { return constraints_; }
    // The objective's sense; the objective must be set.
    virtual IPObjective::ObjectiveSense Sense() const;
    virtual void Build() = 0;

    void SetCycleStrategy(std::shared_ptr<CycleStrategy> strategy) { cycleStrategy_ = std::move(strategy); }
    void SetObjective(std::shared_ptr<IPObjective> ipObjective) { objective_ = std::move(ipObjective); }
    void SetBoundsCalculator(std::shared_ptr<BoundsCalculator> calculator) {
        boundsCalculator_ = std::move(calculator);
    }
    void SetDataStore(std::shared_ptr<DataStore> store) { dataStore_ = std::move(store); }

protected:
    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<CycleStrategy> cycleStrategy_;
    // Ascending node index: the order of the altruistic donors in every model.
    std::shared_ptr<AltruisticEntryMap> altruisticEntries_;
    std::shared_ptr<IPObjective> objective_;
    std::shared_ptr<FinderContext> finderContext_;
    std::shared_ptr<InputData> inputData_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
    std::shared_ptr<BoundsCalculator> boundsCalculator_;
    std::shared_ptr<DataStore> dataStore_;
    int32_t numberOfRows_ = 0;
    int32_t numberOfColumns_ = 0;
    std::shared_ptr<KidneyConstraintList> constraints_;
};

#endif
