/*
 * Checks that a handle of the modelling layer still points at live data before an operation uses
 * it, and frees an environment's tables when it is ended. Every check raises IloException with the
 * caller's `what` in front of the reason. Lookups by id go through vector::at, so an id outside
 * its table raises std::out_of_range rather than IloException. The checks of columns, arrays and
 * models also check their environment, so ending the environment makes all of them fail.
 */
#include "ConcertData.h"

namespace concert {

// The flag is set before the tables are freed, and every lookup by id passes CheckEnv first, so no
// lookup ever reaches the emptied vectors.
void EnvData::End() {
    ended = true;
    // swap with empties so that the memory is returned now
    std::vector<RangeData>().swap(ranges);
    std::vector<ObjectiveData>().swap(objectives);
    std::vector<VarData>().swap(vars);
    std::vector<int>().swap(entryRanges);
    std::vector<double>().swap(entryValues);
    std::unordered_map<int, std::string>().swap(varNames);
}

// An empty handle is tested before its ended flag is read, so a null pointer is never
// dereferenced.
EnvData& CheckEnv(const std::shared_ptr<EnvData>& env, const char* what) {
    if (!env) {
        throw IloException(std::string(what) + ": empty handle");
    }
    if (env->ended) {
        throw IloException(std::string(what) + ": the environment has been ended");
    }
    return *env;
}

// CheckEnv runs before the lookup, so an ended environment is reported as such rather than as an
// id out of range.
RangeData& CheckRange(const std::shared_ptr<EnvData>& env, int id, const char* what) {
    RangeData& range = CheckEnv(env, what).ranges.at(static_cast<std::size_t>(id));
    if (range.ended) {
        throw IloException(std::string(what) + ": the row has been ended");
    }
    return range;
}

ObjectiveData& CheckObjective(const std::shared_ptr<EnvData>& env, int id, const char* what) {
    ObjectiveData& objective = CheckEnv(env, what).objectives.at(static_cast<std::size_t>(id));
    if (objective.ended) {
        throw IloException(std::string(what) + ": the objective has been ended");
    }
    return objective;
}

VarData& CheckVar(const std::shared_ptr<EnvData>& env, int id, const char* what) {
    VarData& var = CheckEnv(env, what).vars.at(static_cast<std::size_t>(id));
    if (var.ended) {
        throw IloException(std::string(what) + ": the variable has been ended");
    }
    return var;
}

// The column's own flag is tested first, then its environment's, so a column of an ended
// environment is refused too.
ColumnData& CheckColumn(const std::shared_ptr<ColumnData>& column, const char* what) {
    if (!column) {
        throw IloException(std::string(what) + ": empty handle");
    }
    if (column->ended) {
        throw IloException(std::string(what) + ": the column has been ended");
    }
    CheckEnv(column->env, what);
    return *column;
}

IdArrayData& CheckArray(const std::shared_ptr<IdArrayData>& array, const char* what) {
    if (!array) {
        throw IloException(std::string(what) + ": empty handle");
    }
    if (array->ended) {
        throw IloException(std::string(what) + ": the array has been ended");
    }
    CheckEnv(array->env, what);
    return *array;
}

ModelData& CheckModel(const std::shared_ptr<ModelData>& model, const char* what) {
    if (!model) {
        throw IloException(std::string(what) + ": empty handle");
    }
    if (model->ended) {
        throw IloException(std::string(what) + ": the model has been ended");
    }
    CheckEnv(model->env, what);
    return *model;
}

// Compares the shared pointers, not their contents: two distinct environments never match, and two
// empty handles count as the same.
void CheckSameEnv(const std::shared_ptr<EnvData>& a, const std::shared_ptr<EnvData>& b, const char* what) {
    if (a != b) {
        throw IloException(std::string(what) + ": objects of different environments");
    }
}

}  // namespace concert
