/*
 * Creates objectives as entries in the environment's objective table, so a handle holds only the
 * environment pointer and an index. The getters and end look the entry up through CheckObjective.
 * operator() starts a column that carries this objective and one coefficient, to which row terms
 * are then added.
 */
#include "IloObjective.h"

#include <cmath>

#include "ConcertData.h"
#include "IloNumColumn.h"

IloObjective::IloObjective(const IloEnv& env, IloNum constant, Sense sense) : env_(env.getImpl()) {
    concert::EnvData& data = concert::CheckEnv(env_, "IloObjective");
    // Rejects NaN and both infinities. A finite constant such as 10 is later added to the
    // objective value.
    if (!std::isfinite(constant)) {
        throw IloException("IloObjective: the constant is not finite");
    }
    // Catches integers cast to Sense that name neither sense.
    if (sense != Minimize && sense != Maximize) {
        throw IloException("IloObjective: unknown sense");
    }
    // The id is the index before the push, so the first objective on an environment gets 0.
    id_ = static_cast<int>(data.objectives.size());
    data.objectives.push_back(concert::ObjectiveData{constant, sense, false});
}

IloObjective::Sense IloObjective::getSense() const {
    return concert::CheckObjective(env_, id_, "IloObjective::getSense").sense;
}

IloNum IloObjective::getConstant() const {
    return concert::CheckObjective(env_, id_, "IloObjective::getConstant").constant;
}

IloEnv IloObjective::getEnv() const {
    concert::CheckEnv(env_, "IloObjective::getEnv");
    return IloEnv(env_);
}

IloNumColumn IloObjective::operator()(IloNum value) const {
    concert::CheckObjective(env_, id_, "IloObjective::operator()");
    auto column = std::make_shared<concert::ColumnData>();
    column->env = env_;
    column->objective = id_;
    column->objectiveCoef = value;
    return IloNumColumn(std::move(column));
}

// end only sets a flag; the entry stays in the table, so later ids do not shift.
void IloObjective::end() { concert::CheckObjective(env_, id_, "IloObjective::end").ended = true; }
