/*
 * Turns each script file found in a directory with the executor's extension into a
 * DynamicIPIteration named by the file's base name. All of these iterations share the one
 * executor.
 */
#include "DynamicIterationHolder.h"

#include "ConstraintFinder.h"
#include "DynamicIPIteration.h"
#include "ScriptExecutor.h"

void DynamicIterationHolder::Load(std::shared_ptr<ScriptExecutor> executor, const std::string& directory) {
    const ConstraintFinder finder(directory, executor->Extension());
    for (const auto& file : finder.Files()) {
        iterations_.push_back(std::make_shared<DynamicIPIteration>(executor, file.second, file.first));
    }
}
