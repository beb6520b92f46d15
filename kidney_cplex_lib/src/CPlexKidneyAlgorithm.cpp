/*
 * Solves a built CPlexKidneyModel and turns its chosen columns into the algorithm's result. Run
 * first checks that a model and a cycle strategy are set, then solves with both the solver's
 * output stream and the process's standard output silenced. It reads every column's value before
 * writing anything: a chosen column whose index is below the all-cycles total adds GetCycle of
 * that index, and any other chosen column counts one unused altruistic donor. Errors of the layer
 * become KidneyException.
 */
#include "CPlexKidneyAlgorithm.h"

#include <cstdint>

#include "cycles/AllCyclesList.h"
#include "CPlexKidneyModel.h"
#include "ConcertLayer.h"
#include "cycles/CycleListUtils.h"
#include "cycles/CycleStrategy.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "coin/ValueTolerances.h"
#include "coin/StdoutSilencer.h"

// FormatName builds the name from "CPLEX".
std::string CPlexKidneyAlgorithm::Name() const { return FormatName("CPLEX"); }

std::shared_ptr<SolverModel> CPlexKidneyAlgorithm::GetModel() const { return model_; }

void CPlexKidneyAlgorithm::SetModel(std::shared_ptr<CPlexKidneyModel> model) { model_ = std::move(model); }

void CPlexKidneyAlgorithm::Run() {
    if (!model_) {
        throw KidneyException("You must set the model before calling Run");
    }
    if (!GetCycleStrategy()) {
        throw KidneyException("You must set the cycle strategy before calling Run");
    }
    try {
        IloCplex cplex(model_->Model());
        // The solver's own log goes to the environment's null stream.
        cplex.setOut(model_->Environment().getNullStream());

        KLOG(DEBUG) << "Running CPLEX solver";
        bool solved = false;
        {
            // The solver libraries print some diagnostics straight to the
            // process's standard output, which may carry the report.
            StdoutSilencer quiet;
            solved = cplex.solve();
        }
        if (!solved) {
            KLOG(DEBUG) << "CPLEX solve ended with status " << cplex.getStatus();
            throw KidneyException("CPlex failed to optimize IP");
        }

        // Read every value first, so that nothing reaches the result when a
        // read fails.
        const auto allCycles = GetCycleStrategy()->GetAllCycles();
        const int32_t total = allCycles ? allCycles->TotalNumberOfCycles() : 0;
        const IloNumVarArray variables = model_->Variables();
        CycleList chosen;
        int32_t unused = 0;
        // Example: with a total of 4, chosen columns 1 and 5 add GetCycle(1) to the result and
        // count one unused donor, since the unused-donor columns follow the cycle columns.
        for (IloInt i = 0; i < variables.getSize(); ++i) {
            // The solver's values are floating-point: a column is chosen at 1
            // within the integrality tolerance.
            if (kIntegral.different(cplex.getValue(variables[i]), 1.0)) {
                continue;
            }
            if (i < total) {
                chosen.push_back(allCycles->GetCycle(static_cast<int32_t>(i)));
            } else {
                ++unused;
            }
        }
        const auto result = InternalResult();
        // Appended after whatever the internal result already holds; the result is not cleared
        // here.
        result->insert(result->end(), chosen.begin(), chosen.end());
        SetNumUnusedAltruistics(unused);
        cplex.end();
    } catch (const IloException& e) {
        // An error of the layer at any step, solve or read, keeps its message but becomes a
        // KidneyException, so callers catch one type.
        throw KidneyException(e.getMessage());
    }

    // The log uses the id mapping when input data is set, so ids appear as the input named them.
    KLOG(DEBUG) << "Solution: "
                << CycleListUtils::ToText(*InternalResult(),
                                          GetInputData() ? GetInputData()->GetIdMapperManager() : nullptr);
    KLOG(DEBUG) << "Unused altruistic: " << NumUnusedAltruistics();
}
