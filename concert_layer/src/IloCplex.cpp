/*
 * Implements the solver handle, which holds a model, an optional log stream and a time limit, runs
 * CbcRunner on solve() and keeps the result for the getters. solve() clears the flag and the
 * result before running, so when Run throws, getStatus answers Unknown and no value can be read
 * until a later solve returns. CoinError from the solver side becomes IloException; other
 * exceptions pass through unchanged. Values and the objective can be read only while the last
 * status is Optimal or Feasible.
 */
#include "IloCplex.h"

#include <cmath>

#include "CbcRunner.h"
#include "CoinError.hpp"
#include "ConcertData.h"

namespace {

concert::CplexData& CheckCplex(const std::shared_ptr<concert::CplexData>& cplex, const char* what) {
    if (!cplex) {
        throw IloException(std::string(what) + ": empty handle");
    }
    if (cplex->ended) {
        throw IloException(std::string(what) + ": the solver has been ended");
    }
    return *cplex;
}

// The last solve's result, or an IloException saying why there is none.
const concert::SolveResult& CheckSolution(const concert::CplexData& cplex, const char* what) {
    // The solved flag is tested first so a never-solved handle gets its own message; after it, the
    // reason stored by the last run explains every status without a solution.
    if (!cplex.solved) {
        throw IloException(std::string(what) + ": no solution, solve() has not been called");
    }
    if (cplex.result.status != IloCplex::Optimal && cplex.result.status != IloCplex::Feasible) {
        throw IloException(std::string(what) + ": no solution, " + cplex.result.reason);
    }
    return cplex.result;
}

// A stream with no buffer, or one writing into an environment's NullBuffer, counts as silence; the
// handle then stores null, which Run takes for no log.
bool IsNullStream(const std::ostream& out) {
    return out.rdbuf() == nullptr || dynamic_cast<concert::NullBuffer*>(out.rdbuf()) != nullptr;
}

}  // namespace

// The handle shares ownership of the model data, so the ModelData stays alive as long as the
// solver does, even when the IloModel handle goes away.
IloCplex::IloCplex(const IloModel& model) : impl_(std::make_shared<concert::CplexData>()) {
    concert::CheckModel(model.getImpl(), "IloCplex");
    impl_->model = model.getImpl();
}

void IloCplex::setOut(std::ostream& out) {
    CheckCplex(impl_, "IloCplex::setOut").out = IsNullStream(out) ? nullptr : &out;
}

// TiLim is the only parameter: seconds, 0 allowed, NaN, infinities and negatives refused; the
// default of 1e75 in CplexData counts as no limit.
void IloCplex::setParam(NumParam param, IloNum value) {
    concert::CplexData& cplex = CheckCplex(impl_, "IloCplex::setParam");
    if (param != TiLim) {
        throw IloException("IloCplex::setParam: unknown parameter " + std::to_string(param));
    }
    if (!std::isfinite(value) || value < 0.0) {
        throw IloException("IloCplex::setParam: the time limit must be a number of seconds >= 0");
    }
    cplex.timeLimit = value;
}

IloNum IloCplex::getParam(NumParam param) const {
    const concert::CplexData& cplex = CheckCplex(impl_, "IloCplex::getParam");
    if (param != TiLim) {
        throw IloException("IloCplex::getParam: unknown parameter " + std::to_string(param));
    }
    return cplex.timeLimit;
}

bool IloCplex::solve() {
    concert::CplexData& cplex = CheckCplex(impl_, "IloCplex::solve");
    // The model is checked again here, since it may have been ended after the solver was built.
    const concert::ModelData& model = concert::CheckModel(cplex.model, "IloCplex::solve");
    // Reset before the run so that an exception leaves no stale solution readable.
    cplex.solved = false;
    cplex.result = concert::SolveResult();
    try {
        cplex.result = CbcRunner::Run(*model.env, model, cplex.out, cplex.timeLimit);
    } catch (const CoinError& e) {
        throw IloException("IloCplex::solve: " + e.className() + "::" + e.methodName() + ": " + e.message());
    }
    cplex.solved = true;
    return cplex.result.status == Optimal || cplex.result.status == Feasible;
}

IloCplex::Status IloCplex::getStatus() const {
    const concert::CplexData& cplex = CheckCplex(impl_, "IloCplex::getStatus");
    return cplex.solved ? cplex.result.status : Unknown;
}

IloNum IloCplex::getValue(const IloNumVar& var) const {
    const concert::CplexData& cplex = CheckCplex(impl_, "IloCplex::getValue");
    concert::CheckVar(var.getImpl(), var.getId(), "IloCplex::getValue");
    // The variable must belong to the solved model's environment, otherwise its id would index an
    // unrelated variable's column.
    concert::CheckSameEnv(cplex.model->env, var.getImpl(), "IloCplex::getValue");
    const concert::SolveResult& result = CheckSolution(cplex, "IloCplex::getValue");
    const auto id = static_cast<std::size_t>(var.getId());
    // An id past the end of columnOfVar, or a -1 entry, means the variable has no column in the
    // last solve; both raise instead of reading values.
    if (id >= result.columnOfVar.size() || result.columnOfVar[id] < 0) {
        throw IloException("IloCplex::getValue: the variable is not part of the solved model");
    }
    return result.values[static_cast<std::size_t>(result.columnOfVar[id])];
}

IloNum IloCplex::getObjValue() const {
    const concert::CplexData& cplex = CheckCplex(impl_, "IloCplex::getObjValue");
    return CheckSolution(cplex, "IloCplex::getObjValue").objectiveValue;
}

// getNrows and getNcols read the last result without CheckSolution, so they answer whatever the
// status, and give 0 before any solve or after a run that threw.
IloInt IloCplex::getNrows() const { return CheckCplex(impl_, "IloCplex::getNrows").result.rows; }

IloInt IloCplex::getNcols() const { return CheckCplex(impl_, "IloCplex::getNcols").result.columns; }

// Drops the result and its share of the model, so the model data can be freed once other handles
// release it; any later call on this handle raises.
void IloCplex::end() {
    concert::CplexData& cplex = CheckCplex(impl_, "IloCplex::end");
    cplex.ended = true;
    cplex.result = concert::SolveResult();
    cplex.model.reset();
}

std::ostream& operator<<(std::ostream& out, IloCplex::Status status) {
    switch (status) {
        case IloCplex::Unknown:
            return out << "Unknown";
        case IloCplex::Feasible:
            return out << "Feasible";
        case IloCplex::Optimal:
            return out << "Optimal";
        case IloCplex::Infeasible:
            return out << "Infeasible";
        case IloCplex::Unbounded:
            return out << "Unbounded";
        case IloCplex::InfeasibleOrUnbounded:
            return out << "InfeasibleOrUnbounded";
        case IloCplex::Error:
            return out << "Error";
    }
    // A value outside the listed statuses prints as "Status " and its number.
    return out << "Status " << static_cast<int>(status);
}
