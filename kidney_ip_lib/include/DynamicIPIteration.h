#ifndef KIDNEY_DYNAMIC_IP_ITERATION_H
#define KIDNEY_DYNAMIC_IP_ITERATION_H

#include <memory>
#include <string>

#include "Iteration.h"

class IPObjective;
class DynamicIPObjective;
class ScriptExecutor;

// One criterion script: an integer programme whose objective comes from the
// script, solved on a clone of the prototype modeller under the rows of the
// earlier criteria.  It leaves a row that keeps the script's objective at
// least (or at most) at the bound the script gives for its own result.
//
// All iterations share the run's one executor; Load runs this script's
// chunk in it and Unload closes it.  The objective and the row work on
// clones of the executor with interpreter states of their own.
class DynamicIPIteration : public Iteration {
public:
    // The name is lower-cased (ASCII A to Z).
    DynamicIPIteration(std::shared_ptr<ScriptExecutor> executor, std::string path, std::string name);
    ~DynamicIPIteration() override = default;

    std::shared_ptr<FinderAlgorithm> Get(const ExchangeData& data, KidneyConstraintList& constraints,
                                         std::string criteria, std::shared_ptr<AlgorithmContext> context) override;
    void ProcessResult(std::shared_ptr<FinderAlgorithm> solver, KidneyConstraintList& constraints) override;
    std::string Name() const override { return name_; }
    // The script's "description"; the script must be loaded.
    std::string Description() override;
    double PrimalBound(std::shared_ptr<DataStore> dataStore) override;
    double DualBound(std::shared_ptr<DataStore> dataStore) override;
    void Load() override;
    void Unload() override;

    virtual std::shared_ptr<IPObjective> CreateObjective(const ExchangeData& data);

    const std::string& Path() const { return path_; }

private:
    std::shared_ptr<ScriptExecutor> executor_;
    std::string name_;
    std::string path_;
    // The objective of the criterion being solved, until its row is made.
    std::shared_ptr<DynamicIPObjective> objective_;
};

#endif
