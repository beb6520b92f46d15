#ifndef KIDNEY_ITERATION_MANAGER_H
#define KIDNEY_ITERATION_MANAGER_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "frame/ConstraintData.h"
#include "SolverModel.h"

class AlgorithmContext;
class AlgorithmModeller;
class CycleStrategy;
class DynamicIterationHolder;
class ExchangeData;
class ExchangeList;
class FinderAlgorithm;
class InputData;
class Iteration;

// Walks the configured criteria by name.  It keeps every criterion the run
// could solve (the built-in "quick_effective" and one per script), the rows
// the finished criteria left, and the descriptions of the criteria taken so
// far.
//
// States: before the first GetNext (nothing loaded); solving criterion k
// (its iteration loaded, its solver handed out); after ProcessResult of k
// (finished k + 1, still loaded).  The GetNext after the last ProcessResult
// unloads the last iteration and answers empty.  A name listed twice is
// unloaded and loaded again and solved under all rows gathered so far.
class IterationManager {
public:
    // Builds the map of criteria and checks every name against it: a name
    // without an iteration logs at "ERROR" and raises "Cannot find a valid
    // iteration corresponding to the name " + the name.
    IterationManager(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                     std::shared_ptr<CycleStrategy> cycleStrategy, std::shared_ptr<ConstraintDataList> names,
                     DynamicIterationHolder& holder, std::shared_ptr<AlgorithmContext> algorithmContext);
    virtual ~IterationManager() = default;
    IterationManager(const IterationManager&) = delete;
    IterationManager& operator=(const IterationManager&) = delete;

    void SetModeller(std::shared_ptr<AlgorithmModeller> modeller) { modeller_ = std::move(modeller); }
    // Closes the previous criterion, loads the next and returns its solver;
    // an empty pointer once every name has been solved.
    std::shared_ptr<FinderAlgorithm> GetNext(ExchangeData& data);
    // Stores the result in the data store and lets the criterion append its
    // row.  True after the last criterion.
    bool ProcessResult(std::shared_ptr<FinderAlgorithm> solver);
    std::string CurrentDescription();
    std::string CriteriaDescription();

    // The rows left so far, in the order their criteria finished.
    const KidneyConstraintList& Constraints() const { return constraints_; }

private:
    void BuildIterationCollection(DynamicIterationHolder& holder);
    void ValidateNames();
    std::shared_ptr<Iteration> FindIteration(const std::string& name);

    std::shared_ptr<InputData> inputData_;
    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<CycleStrategy> cycleStrategy_;
    KidneyConstraintList constraints_;
    std::shared_ptr<AlgorithmModeller> modeller_;
    std::shared_ptr<Iteration> current_;
    uint32_t finished_ = 0;
    std::string criteria_;
    std::map<std::string, std::shared_ptr<Iteration>> iterations_;
    std::shared_ptr<ConstraintDataList> names_;
    std::size_t cursor_ = 0;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
};

#endif
