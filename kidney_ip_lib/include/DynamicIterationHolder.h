#ifndef KIDNEY_DYNAMIC_ITERATION_HOLDER_H
#define KIDNEY_DYNAMIC_ITERATION_HOLDER_H

#include <memory>
#include <string>
#include <vector>

class DynamicIPIteration;
class ScriptExecutor;

// One DynamicIPIteration per criterion script of a directory, whether or not
// the criteria list names it.  Loading lists the files only; no script runs.
class DynamicIterationHolder {
public:
    using IterationList = std::vector<std::shared_ptr<DynamicIPIteration>>;

    DynamicIterationHolder() = default;
    virtual ~DynamicIterationHolder() = default;
    DynamicIterationHolder(const DynamicIterationHolder&) = delete;
    DynamicIterationHolder& operator=(const DynamicIterationHolder&) = delete;

    // Appends an iteration for every file of the directory that carries the
    // executor's extension, in the directory's listing order.
    virtual void Load(std::shared_ptr<ScriptExecutor> executor, const std::string& directory);
    virtual IterationList& Iterations() { return iterations_; }

private:
    IterationList iterations_;
};

#endif
