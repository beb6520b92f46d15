#include "AbacusKidneyColGenAlgorithm.h"

#include <cstdio>
#include <stdexcept>

#include "AbacusKidneyColGenMaster.h"
#include "AbacusKidneyColGenModel.h"
#include "LimitBreach.h"
#include "cycles/CycleListUtils.h"
#include "cycles/CycleStrategy.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "input/InputData.h"

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

}  // namespace

std::shared_ptr<SolverModel> AbacusKidneyColGenAlgorithm::GetModel() const { return model_; }

std::string AbacusKidneyColGenAlgorithm::TimeLimitText() const { return GetDeadline().ReachedIn(Name()); }

void AbacusKidneyColGenAlgorithm::Run() {
    if (!model_) {
        throw KidneyException("You must set the model before calling Run");
    }
    auto master = model_->GetMaster();
    if (!master) {
        throw KidneyException("Build the model before calling AbacusKidneyColGenAlgorithm::Run");
    }
    // A script's limit found to be no bound after the search pruned by it
    // voids what the search proved: the criterion is solved again, with a
    // new master that no longer prunes by that limit.  Each time one more
    // value (the objective or an earlier criterion's row) loses its limit.
    const int attempts = 2 + static_cast<int>(master->Constraints().size());
    AbaMaster::Status status = AbaMaster::Status::Unprocessed;
    for (int attempt = 1;; ++attempt) {
        try {
            status = Optimize(*master);
            break;
        } catch (const LimitBreach& breach) {
            if (!breach.Recorded() || attempt >= attempts) throw;
            KLOG(WARNING) << breach.what() << "; solving the criterion again without pruning by it";
            master->CarryValues();
            model_->ReleaseMaster();
            model_->Build();
            master = model_->GetMaster();
        }
    }
    master->CarryValues();
    KLOG(INFO) << "Branch and price: " << master->nSub() << " nodes, " << master->nPricing() << " pricing calls, "
               << master->nLp() << " LP solves, " << master->nVarPool() << " columns";
    if (status == AbaMaster::Status::TimeLimit) {
        KRAISE(TimeLimitText());
    }
    if (status == AbaMaster::Status::Optimal) {
        KLOG(INFO) << "Abacus found a solution";
    } else if (status == AbaMaster::Status::Undecided) {
        // Nodes the solver's precision could not settle: the best solution
        // found stands as the answer, as under a time limit.
        KLOG(WARNING) << "Branch and price could not decide " << master->nUndecided()
                      << " node(s) of its search; keeping the best solution found (value "
                      << Number(master->primalBound()) << ", dual bound " << Number(master->dualBound()) << ") in "
                      << Name();
    } else if (status == AbaMaster::Status::MaxCowTime && master->primalBoundAvailable()) {
        const double guarantee = master->guarantee();
        if (guarantee < master->infinity()) {
            KLOG(INFO) << "Abacus finishing iteration with solution within " << guarantee
                       << "% guarantee of optimality";
        } else {
            // No finite dual bound, or a solution of value 0: no percentage
            // means anything.
            KLOG(INFO) << "Abacus finishing iteration with solution within no relative guarantee of optimality"
                       << " (solution value " << Number(master->primalBound()) << ", dual bound "
                       << Number(master->dualBound()) << ")";
        }
    } else {
        KLOG(INFO) << "Abacus failed to find an optimal solution";
        KRAISE(status == AbaMaster::Status::MaxCowTime
                   ? "Column generation reached its time limit without an integer solution in " + Name()
                   : std::string("Abacus failed to find an optimal solution (") + AbaMaster::statusText(status) +
                         ") in " + Name());
    }
    ExtractSolution(*master);
    if (GetCycleStrategy()) GetCycleStrategy()->SetSolved(true);
    model_->ReleaseMaster();
}

AbaMaster::Status AbacusKidneyColGenAlgorithm::Optimize(AbacusKidneyColGenMaster& master) {
    // The run's own time limit bounds the search and its heuristic.
    const Deadline deadline = GetDeadline();
    if (deadline.Expired()) {
        KRAISE(TimeLimitText());
    }
    master.deadline(deadline);
    try {
        return master.optimize();
    } catch (const std::invalid_argument& e) {
        // A parameter the framework rejects (a malformed time limit text, a
        // negative number of branching candidates).
        KRAISE(e.what());
    }
}

void AbacusKidneyColGenAlgorithm::ExtractSolution(const AbacusKidneyColGenMaster& master) {
    ClearResult();
    const auto result = InternalResult();
    for (const auto& entry : *master.GetSolution()) result->push_back(entry);
    SetNumUnusedAltruistics(master.NumUnusedAltruistics());
    const auto manager = GetInputData() ? GetInputData()->GetIdMapperManager() : nullptr;
    KLOG(DEBUG) << "Solution: " << CycleListUtils::ToText(*result, manager);
    KLOG(DEBUG) << "Unused altruistic: " << master.NumUnusedAltruistics();
}
