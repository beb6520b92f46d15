#ifndef KIDNEY_SCRIPT_EXECUTOR_H
#define KIDNEY_SCRIPT_EXECUTOR_H

#include <memory>
#include <string>

#include "frame/Timeable.h"
#include "model/IPObjective.h"
#include "model/KidneyConstraint.h"

class AllCyclesList;
class CycleEntry;
class DataStore;
class ProblemInfo;
class ResultHolder;

// The interface through which criteria, their objectives and their rows ask
// a criterion script for coefficients, directions, bounds and descriptions.
// Nothing else in the program touches the script engine.
//
// Life cycle: new (nothing loaded) -> Load -> loaded -> Close -> closed.
// Every question requires a successful Load; IsLoaded stays true after
// Close.  Each executor holds one interpreter state of its own, and Clone
// gives a fresh executor that must be loaded again, so the script's chunk
// runs once per Load: scripts must not rely on running once per run.
//
// Every failure writes one "ERROR" record naming the script file and raises
// a KidneyException (std::bad_alloc when memory ran out); the interpreter
// state stays usable after a failed call.
//
// The run's timer (SetTimer; clones share it) bounds the scripts as well: a
// script still running when the run's time is up is stopped with the
// time-limit error.
class ScriptExecutor : public Timeable {
public:
    ScriptExecutor() = default;
    ~ScriptExecutor() override = default;

    // Runs the script file's chunk in a new interpreter state.
    virtual void Load(const std::string& path) = 0;
    // Drops the interpreter state; does nothing when there is none.
    virtual void Close() = 0;

    // "cycle_coeff": the coefficient of one cycle's or chain's column.
    [[nodiscard]] virtual double CycleCoeff(std::shared_ptr<CycleEntry> entry) = 0;
    // "alt_coeff": the coefficient of the column of the altruistic donor
    // whose node has the given internal index.
    [[nodiscard]] virtual double AltCoeff(int index) = 0;
    // "objective": every column value at once, cycles in GetCycle order then
    // one value per altruistic donor; TotalNumberOfCycles + numAltruistic
    // values, zero where the script gives fewer.  *numNonZeros (when given)
    // receives the number of values other than 0.
    [[nodiscard]] virtual std::unique_ptr<double[]> Objective(const AllCyclesList* cycles, int numAltruistic,
                                                              int* numNonZeros) = 0;
    // "op": the direction of the row the criterion leaves behind.
    [[nodiscard]] virtual KidneyConstraint::ConstraintOp Op() = 0;
    // "bound": the criterion's value of the given result.
    [[nodiscard]] virtual double Bound(const ResultHolder& holder) = 0;
    // "description": the criterion's text.
    [[nodiscard]] virtual std::string Description() = 0;
    // "sense": whether the criterion minimises or maximises.
    [[nodiscard]] virtual IPObjective::ObjectiveSense Sense() = 0;
    // The file extension of the script language, without the dot.
    [[nodiscard]] virtual std::string Extension() const = 0;
    // "limit": an upper bound of any one column's coefficient (pricing).
    [[nodiscard]] virtual double Limit(const ProblemInfo& info) = 0;
    // "bound" of the data store's last result: the primal bound.
    [[nodiscard]] virtual double Primal(std::shared_ptr<DataStore> store) = 0;
    // "dual": an upper bound of the criterion's optimum.
    [[nodiscard]] virtual double Dual(std::shared_ptr<DataStore> store) = 0;
    // "all_integers": whether the objective is integral on integer solutions.
    [[nodiscard]] virtual bool AllIntegers() = 0;

    [[nodiscard]] virtual bool IsLoaded() const { return loaded_; }
    // A new executor of the same kind, not loaded, whatever this one's state;
    // it shares this one's timer.
    [[nodiscard]] virtual std::shared_ptr<ScriptExecutor> Clone() const = 0;

protected:
    bool loaded_ = false;
};

#endif
