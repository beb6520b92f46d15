#ifndef KIDNEY_DYNAMIC_CONSTRAINT_H
#define KIDNEY_DYNAMIC_CONSTRAINT_H

#include <memory>
#include <string>

#include "model/KidneyConstraint.h"

class ScriptExecutor;

// The row a criterion script leaves behind: the script's "objective" at
// least (GEQ) or at most (LEQ) the bound the script gave for the criterion's
// own result.  Everything comes from the script, through an executor of the
// row's own, which every Load runs again in a fresh interpreter state.
class DynamicConstraint : public KidneyConstraint {
public:
    DynamicConstraint(std::shared_ptr<ScriptExecutor> executor, std::string path, ConstraintOp op, double bound,
                      std::string name);
    // Closes the executor when it was ever loaded.
    ~DynamicConstraint() override;

    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override;
    double AltCoeff(int index) override;
    double Limit(const ProblemInfo& info) override;
    // The script's "objective" over the strategy's list of all cycles, asked
    // once per list: values set for the same columns are answered as they
    // are.
    const double* ColumnValues() override;
    void Load() override;
    std::string ScriptPath() const override { return path_; }
    std::string Name() const override { return name_; }

private:
    std::shared_ptr<ScriptExecutor> executor_;
    std::string name_;
    std::string path_;
};

#endif
