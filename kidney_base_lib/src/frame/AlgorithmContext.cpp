/*
 * Holds algorithm settings and converts the solver, display type and display format between names
 * and enum values. The constructor fills each name-to-value map and derives a reverse map from it,
 * so each Set*FromString and Get*Name pair agree. Setters reject unknown names by logging an
 * excerpt and throwing, and getters throw when the current value has no name.
 */
#include "frame/AlgorithmContext.h"

#include "frame/InputExcerpt.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"

AlgorithmContext::AlgorithmContext()
    : colGenDetectorData(std::make_shared<ColGenDetectorData>()),
      randomSeederContext_(std::make_shared<RandomSeederContext>()) {
    // Default detection thresholds per solver; AppConfig replaces this data when
    // FillAlgorithmContext runs.
    colGenDetectorData->thresholds = {{COIN, 100000}, {CPLEX, 400000}};
    solverByName_ = {{"coin", COIN}, {"cplex", CPLEX}, {"gurobi", GUROBI}};
    displayTypeByName_ = {{"peltov1", PELTOV1}, {"peltov2", PELTOV2}};
    displayFormatByName_ = {{"xml", XML}, {"json", JSON}};
    // The reverse maps are derived rather than written out, so adding a name above also makes that
    // value printable.
    for (const auto& entry : solverByName_) solverNames_[entry.second] = entry.first;
    for (const auto& entry : displayTypeByName_) displayTypeNames_[entry.second] = entry.first;
    for (const auto& entry : displayFormatByName_) displayFormatNames_[entry.second] = entry.first;
}

void AlgorithmContext::SetAltruisticChainLength(int32_t length) {
    // The unsigned cast turns any negative length into a huge value, so this single comparison
    // rejects negatives as well as lengths above 5.
    if (static_cast<uint32_t>(length) > 5u) {
        throw KidneyException("Altruistic chain length must be between 1 and 5");
    }
    chainLength_ = length;
}

void AlgorithmContext::SetSolverFromString(const std::string& name) {
    // An empty name keeps the current solver; the same holds for the two display setters below.
    if (name.empty()) return;
    auto found = solverByName_.find(name);
    if (found == solverByName_.end()) {
        KLOG(INFO) << "Cannot map solver " << InputExcerpt(name) << " to valid solver type";
        throw KidneyException("Unrecognised solver it must be one of coin, cplex, or gurobi");
    }
    solver_ = static_cast<SolverType>(found->second);
}

std::string AlgorithmContext::GetSolverName() const {
    auto found = solverNames_.find(solver_);
    // Reached when solver_ holds a value absent from the name table.
    if (found == solverNames_.end()) {
        throw KidneyException("No solver string matching solver " + std::to_string(static_cast<int>(solver_)));
    }
    return found->second;
}

void AlgorithmContext::SetDisplayTypeFromString(const std::string& name) {
    if (name.empty()) return;
    auto found = displayTypeByName_.find(name);
    if (found == displayTypeByName_.end()) {
        KLOG(INFO) << "Cannot find display type corresponding to " << InputExcerpt(name);
        throw KidneyException("Unrecognised item to passed as ouput version arg.");
    }
    displayType_ = static_cast<DisplayType>(found->second);
}

std::string AlgorithmContext::GetDisplayTypeName() const {
    auto found = displayTypeNames_.find(displayType_);
    if (found == displayTypeNames_.end()) {
        throw KidneyException("Cannot convert display to string");
    }
    return found->second;
}

void AlgorithmContext::SetDisplayFormatFromString(const std::string& name) {
    if (name.empty()) return;
    auto found = displayFormatByName_.find(name);
    if (found == displayFormatByName_.end()) {
        KLOG(INFO) << "Cannot find display format corresponding to " << InputExcerpt(name);
        throw KidneyException("Unrecognised item to passed as displayFormat arg.");
    }
    displayFormat_ = static_cast<DisplayFormat>(found->second);
}

std::string AlgorithmContext::GetDisplayFormatName() const {
    auto found = displayFormatNames_.find(displayFormat_);
    if (found == displayFormatNames_.end()) {
        throw KidneyException("Cannot convert display format to string");
    }
    return found->second;
}
