#ifndef KIDNEY_FINDER_ALGORITHM_H
#define KIDNEY_FINDER_ALGORITHM_H

#include <cstdint>
#include <memory>
#include <string>

#include "cycles/CycleList.h"
#include "frame/Timeable.h"

class DisplayContext;
class FinderContext;
class InputData;

// The common interface of every algorithm that yields a set of cycles and
// chains.  Configure through the setters, Run once, then read the result.
class FinderAlgorithm : public Timeable {
public:
    FinderAlgorithm();
    ~FinderAlgorithm() override = default;

    virtual std::string Name() const = 0;
    // The result rendered through the templates of the display context.
    virtual std::string Display(std::shared_ptr<DisplayContext> displayContext) = 0;
    // Fills the result and, where the algorithm knows it, the number of
    // altruistic donors it leaves unused.
    virtual void Run() = 0;
    // A new list of new entries in external ids; every call maps again.
    // Needs the input data with its id mapping.  Valid after Run.
    virtual std::shared_ptr<CycleList> Result();
    // The result itself, in internal ids.  Valid after Run.
    virtual std::shared_ptr<CycleList> InternalResult() { return result_; }
    virtual void SetInputData(std::shared_ptr<InputData> inputData) { inputData_ = std::move(inputData); }
    virtual std::shared_ptr<InputData> GetInputData() const { return inputData_; }
    virtual void SetFinderContext(std::shared_ptr<FinderContext> context) { finderContext_ = std::move(context); }
    virtual std::shared_ptr<FinderContext> GetFinderContext() const { return finderContext_; }
    // Empties the result list in place: holders of InternalResult see it empty.
    virtual void ClearResult() { result_->clear(); }
    virtual void SetNumUnusedAltruistics(int32_t count) { numUnusedAltruistics_ = count; }
    // Valid after Run.
    virtual int32_t NumUnusedAltruistics() const { return numUnusedAltruistics_; }

private:
    std::shared_ptr<InputData> inputData_;
    std::shared_ptr<CycleList> result_;
    int32_t numUnusedAltruistics_ = 0;
    std::shared_ptr<FinderContext> finderContext_;
};

#endif
