/*
 * Solves the CPLEX heuristic model with Concert and records the cycles it chooses. Run needs a
 * model, skips when the limit is zero, and sets CPLEX's time limit only when the limit is
 * positive. It routes CPLEX's output to the log or to a null stream and solves with standard
 * output silenced. It then reads each variable's value: variables carrying a cycle object go into
 * the result, and the others count as unused altruistic donors. Concert exceptions come back out
 * as KidneyException.
 */
#include "CPlexHeuristicAlgorithm.h"

#include <ostream>

#include "AbacusCycleVariable.h"
#include "CPlexHeuristicModel.h"
#include "ConcertLayer.h"
#include "cycles/CycleListUtils.h"
#include "frame/AlgorithmContext.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "coin/CoinValues.h"
#include "coin/StdoutSilencer.h"
#include "frame/LogLineBuffer.h"
#include "input/InputData.h"

void CPlexHeuristicAlgorithm::Run() {
    if (!model_) {
        throw KidneyException("You must set the model before calling Run");
    }
    found_ = false;
    // Only zero skips the solve; a negative limit runs CPLEX without a time limit.
    if (timeLimitSecs_ == 0.0) {
        KLOG(INFO) << "No time left for the heuristic";
        return;
    }
    // The solver's own output goes to the log when "abacus_logging" is on,
    // and never to standard output.
    LogLineBuffer logLines;
    // The stream and its buffer are declared outside the try so that they outlive every CPLEX call
    // that writes to them.
    std::ostream toLog(&logLines);
    try {
        IloCplex cplex(model_->Model());
        if (timeLimitSecs_ > 0.0) {
            KLOG(DEBUG) << "Setting heuristic max running time to be " << timeLimitSecs_ << "s";
            cplex.setParam(IloCplex::TiLim, timeLimitSecs_);
        }
        const auto context = GetAlgorithmContext();
        if (context && context->abacusLogging) {
            cplex.setOut(toLog);
        } else {
            cplex.setOut(model_->Environment().getNullStream());
        }
        KLOG(DEBUG) << "Running CPLEX Heuristic";
        bool solved = false;
        {
            StdoutSilencer quiet;
            solved = cplex.solve();
        }
        if (!solved) {
            KLOG(INFO) << "CPLEX primal heuristic did not find an optimal solution";
            cplex.end();
            return;
        }
        ClearResult();
        const auto result = InternalResult();
        objectiveValue_ = 0.0;
        int unused = 0;
        IloNumVarArray& variables = model_->Variables();
        for (IloInt i = 0; i < variables.getSize(); ++i) {
            const double x = cplex.getValue(variables[i]);
            // The model builds its coefficients in the same order as its variables, so index i
            // matches on both sides.
            objectiveValue_ += model_->ObjectiveCoefficients()[static_cast<std::size_t>(i)] * x;
            if (!CoinValues::Chosen(x)) continue;
            // Only cycle variables are given an object by the model, so a null object means an
            // altruistic donor's column.
            if (auto* cycle = static_cast<AbacusCycleVariable*>(variables[i].getObject())) {
                result->push_back(cycle->Cycle());
            } else {
                ++unused;
            }
        }
        SetNumUnusedAltruistics(unused);
        // Set only once the result and the unused count are filled in.
        found_ = true;
        cplex.end();
        const auto manager = GetInputData() ? GetInputData()->GetIdMapperManager() : nullptr;
        KLOG(DEBUG) << "Solution: " << CycleListUtils::ToText(*result, manager);
        KLOG(DEBUG) << "Unused altruistic: " << unused;
    } catch (const IloException& e) {
        throw KidneyException(e.getMessage());
    }
}
