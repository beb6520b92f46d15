/*
 * Creates variables from columns and reads back their stored bounds, type, name and user pointer.
 * The constructor appends the column's merged coefficients as one block to the environment's flat
 * entry arrays and the variable as the next entry of the vars table, whose index becomes its id.
 * Every getter checks on each call that the variable and its environment are still live.
 */
#include "IloNumVar.h"

#include <algorithm>
#include <cmath>

#include "ConcertData.h"
#include "IloNumColumn.h"

IloNumVar::IloNumVar(const IloNumColumn& column, IloNum lower, IloNum upper, Type type, const char* name) {
    concert::ColumnData& source = concert::CheckColumn(column.getImpl(), "IloNumVar");
    if (std::isnan(lower) || std::isnan(upper)) {
        throw IloException("IloNumVar: a bound is not a number");
    }
    // Bool bounds are clipped to [0, 1]; bounds -5 and 3 become 0 and 1.
    if (type == Bool) {
        lower = std::max(lower, 0.0);
        upper = std::min(upper, 1.0);
    }
    concert::EnvData& env = *source.env;

    // One entry per row: sort the (few) terms by row and sum repeats.
    auto& terms = source.terms;
    // Sorting orders the pairs by row id so repeats sit next to each other; it reorders the
    // column's own data, which the handle shares.
    if (!std::is_sorted(terms.begin(), terms.end())) {
        std::sort(terms.begin(), terms.end());
    }
    const std::size_t first = env.entryRanges.size();
    for (std::size_t t = 0; t < terms.size(); ++t) {
        // A repeat of the previous row adds into the entry just pushed: terms (2, 1.5), (2, 0.5),
        // (4, 1) give entries 2 -> 2.0 and 4 -> 1.0.
        if (t > 0 && terms[t].first == terms[t - 1].first) {
            env.entryValues.back() += terms[t].second;
        } else {
            env.entryRanges.push_back(terms[t].first);
            env.entryValues.push_back(terms[t].second);
        }
    }

    env_ = source.env;
    // The id is the index the new VarData takes; the table only grows, so ids stay valid after
    // other variables end.
    id_ = static_cast<int>(env.vars.size());
    concert::VarData var;
    var.lower = lower;
    var.upper = upper;
    var.firstEntry = first;
    var.entryCount = static_cast<int>(env.entryRanges.size() - first);
    var.objective = source.objective;
    var.objectiveCoef = source.objectiveCoef;
    var.type = type;
    env.vars.push_back(var);
    // A null or empty name stores nothing, and getName then returns an empty string.
    if (name && *name) {
        env.varNames.emplace(id_, name);
    }
}

IloNum IloNumVar::getLB() const { return concert::CheckVar(env_, id_, "IloNumVar::getLB").lower; }

IloNum IloNumVar::getUB() const { return concert::CheckVar(env_, id_, "IloNumVar::getUB").upper; }

IloNumVar::Type IloNumVar::getType() const { return concert::CheckVar(env_, id_, "IloNumVar::getType").type; }

std::string IloNumVar::getName() const {
    concert::CheckVar(env_, id_, "IloNumVar::getName");
    auto found = env_->varNames.find(id_);
    return found == env_->varNames.end() ? std::string() : found->second;
}

IloEnv IloNumVar::getEnv() const {
    concert::CheckEnv(env_, "IloNumVar::getEnv");
    return IloEnv(env_);
}

void IloNumVar::setObject(void* object) { concert::CheckVar(env_, id_, "IloNumVar::setObject").object = object; }

void* IloNumVar::getObject() const { return concert::CheckVar(env_, id_, "IloNumVar::getObject").object; }

// Only flags the variable; its block stays in the flat arrays, and later calls on it raise.
void IloNumVar::end() { concert::CheckVar(env_, id_, "IloNumVar::end").ended = true; }
