#ifndef KIDNEY_DYNAMIC_IP_OBJECTIVE_H
#define KIDNEY_DYNAMIC_IP_OBJECTIVE_H

#include <memory>
#include <string>

#include "model/IPObjective.h"
#include "model/KidneyConstraint.h"

class ScriptExecutor;

// The objective of a criterion script.  Made for one criterion's model: it
// loads the script into its own executor at once (the script's chunk runs
// here), reads its sense, and closes the executor when it goes.
class DynamicIPObjective : public IPObjective {
public:
    DynamicIPObjective(std::shared_ptr<ScriptExecutor> executor, std::string path, std::string name);
    ~DynamicIPObjective() override;

    // The script's "objective"; a copy is kept for the criterion's row.
    std::unique_ptr<double[]> ColumnValues(const std::shared_ptr<AllCyclesList>& allCycles,
                                           const std::shared_ptr<AltruisticEntryMap>& altruisticEntries) override;
    double AltCoeff(int index) override;
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override;
    // "Max" or "Min", the name with its first letter in capitals, "Objective".
    std::string ScriptPath() const override { return path_; }
    std::string Name() const override;
    double Limit(const ProblemInfo& info) override;
    bool AllIntegers() override;
    // A number of its own, handed to its row.
    uint64_t ValuesId() const override { return valuesId_; }

    // Hands the values of the last ColumnValues and the values number to
    // the row the criterion leaves (the row's coefficients are the same
    // function over the same columns) and forgets the values.
    void HandValuesTo(KidneyConstraint& row);

private:
    KidneyConstraint::ColumnSet lastColumns_;
    std::unique_ptr<double[]> lastValues_;
    std::shared_ptr<ScriptExecutor> executor_;
    std::string name_;
    std::string path_;
    uint64_t valuesId_;
};

#endif
