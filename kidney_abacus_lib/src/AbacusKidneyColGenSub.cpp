#include "AbacusKidneyColGenSub.h"

#include <algorithm>
#include <cmath>

#include "AbacusCycleVariable.h"
#include "AbacusKidneyColGenMaster.h"
#include "AbacusValueAccessor.h"
#include "CBCHeuristicAlgorithm.h"
#include "CBCHeuristicModel.h"
#include "CPlexHeuristicAlgorithm.h"
#include "CPlexHeuristicModel.h"
#include "RootProof.h"
#include "coin/CoinValues.h"
#include "coin/ValueTolerances.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleStrategy.h"
#include "cycles/ScopedPricingMode.h"
#include "frame/AlgorithmContext.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "model/IPObjective.h"

AbacusKidneyColGenSub::AbacusKidneyColGenSub(AbacusKidneyColGenMaster* master)
    : AbaSub(master, 0.0, 50.0, 0.0, true), kidneyMaster_(master) {}

AbacusKidneyColGenSub::AbacusKidneyColGenSub(AbacusKidneyColGenMaster* master, AbaSub* father,
                                             const AbaBranchRule& rule)
    : AbaSub(master, father, rule), kidneyMaster_(master) {}

bool AbacusKidneyColGenSub::Refuses(const CycleEntry& entry) {
    // Active columns are only ever added at a node: the set grows by the new ones.
    if (refusedFor_ > nVar()) {
        refused_.clear();
        refusedFor_ = 0;
    }
    if (refusedFor_ != nVar()) {
        for (int i = std::max(refusedFor_, 0); i < nVar(); ++i) {
            if (const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(variable(i))) {
                refused_.insert(ColumnKey(*cycle->Cycle()));
            }
        }
        refusedFor_ = nVar();
    }
    return refused_.count(ColumnKey(entry)) > 0;
}

PricingResult AbacusKidneyColGenSub::GenerateColumns(AbaBuffer<AbaVariable>& buffer) {
    const auto objective = kidneyMaster_->GetObjective();
    const auto strategy = kidneyMaster_->GetCycleStrategy();
    const auto accessor = std::make_shared<AbacusValueAccessor>(this);
    strategy->PrepareColumns();
    PricingResult result = strategy->FindColumns(accessor, objective);
    if (result.columns) {
        for (const auto& cycle : *result.columns) {
            if (!kidneyMaster_->Admits(*cycle)) continue;
            buffer.push(new AbacusCycleVariable(kidneyMaster_, objective->CycleCoeff(cycle), cycle, true,
                                                father() ? this : nullptr));
        }
    }
    return result;
}

double AbacusKidneyColGenSub::PricingEpsilon() const {
    double largest = 0.0;
    for (int i = 0; i < nCon(); ++i) largest = std::max(largest, std::fabs(yVal(i)));
    return std::max(kidneyMaster_->machineEps(), ReducedCostSlack(largest));
}

int AbacusKidneyColGenSub::pricing() {
    pricedOut_ = false;
    const double value = lpValue();
    // The bound of the whole search is reached: no column can raise it.
    if (kidneyMaster_->dualBoundAvailable()) {
        const double dual = kidneyMaster_->dualBound();
        const bool reached = kidneyMaster_->objInteger()
                                 ? std::floor(value + kSums.relative(value)) >= std::floor(dual + kSums.relative(dual))
                                 : value >= dual - kidneyMaster_->valueSlack(dual);
        // At the root, the reduced-cost proof needs the programme priced
        // out unless the best solution already meets the bound.
        if (reached && (father() || kidneyMaster_->BoundsMeet(dual))) {
            lastColumns_ = 0;
            return 0;
        }
    }
    const int fromPool = variablePoolSeparation(0, 0.001);
    if (fromPool > 0) return fromPool;

    AbaBuffer<AbaVariable> buffer(freeVarRoom());
    const PricingResult result = GenerateColumns(buffer);
    ++pricingCount_;
    int added = addVars(buffer);
    // A search stopped by the clock proves nothing; the master ends the node
    // on its time.
    if (added == 0 && !result.complete && kidneyMaster_->timeUp()) return 0;
    if (added == 0 && !result.complete) {
        // The search of the mode in force left roots unsearched: one complete
        // search decides whether the programme has converged.
        const auto strategy = kidneyMaster_->GetCycleStrategy();
        const auto context = kidneyMaster_->GetAlgorithmContext();
        AbaBuffer<AbaVariable> again(freeVarRoom());
        PricingResult complete;
        {
            const ScopedPricingMode johnson(*strategy, *context, 1, 0);  // no step limit
            complete = GenerateColumns(again);
        }
        ++pricingCount_;
        added = addVars(again);
        if (added == 0 && !complete.complete && kidneyMaster_->timeUp()) return 0;
        if (added == 0 && !complete.complete) {
            KRAISE("Pricing could not complete a search for columns");
        }
    }
    pricedOut_ = added == 0;
    if (added == 0) {
        KLOG(INFO) << "Optimal LP solution with " << nVar() << " columns";
        KLOG(INFO) << "Priced " << pricingCount_ << " times";
    }
    lastColumns_ = added;
    return added;
}

int AbacusKidneyColGenSub::initMakeFeas(const std::vector<int>&, AbaBuffer<AbaVariable>& newVars) {
    GenerateColumns(newVars);
    ++pricingCount_;
    return newVars.number() > 0 ? 0 : 1;
}

bool AbacusKidneyColGenSub::feasible() {
    KLOG(DEBUG) << "Checking feasibility....";
    if (!integerFeasible()) return false;
    return StoreSolution();
}

bool AbacusKidneyColGenSub::StoreSolution() {
    CycleList chosen;
    for (int i = 0; i < nVar(); ++i) {
        if (!CoinValues::Chosen(xVal(i))) continue;
        if (const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(variable(i))) chosen.push_back(cycle->Cycle());
    }
    // The rounded solution is judged by its own value and rows: the
    // programme's value and rows carry the solver's tolerances, and a
    // fraction within the integrality tolerance still moves a row of large
    // coefficients (an earlier criterion's weights) by more than its exact
    // check allows.
    double value = 0.0;
    int unused = 0;
    if (!kidneyMaster_->EvaluateSolution(chosen, value, unused, false)) {
        KLOG(DEBUG) << "The programme's solution, integral within tolerance, breaks a row once rounded: no solution";
        return false;
    }
    TakeWhenBetter(chosen, value, unused);
    return true;
}

void AbacusKidneyColGenSub::TakeWhenBetter(const CycleList& entries, double value, int unused) {
    if (!kidneyMaster_->betterPrimal(value)) return;
    kidneyMaster_->primalBound(value);
    kidneyMaster_->ClearSolution();
    kidneyMaster_->SetSolution(entries);
    kidneyMaster_->SetNumUnusedAltruistics(unused);
}

std::shared_ptr<PrimalHeuristicAlgorithm> AbacusKidneyColGenSub::CreateHeuristic() {
    if (kidneyMaster_->GetAlgorithmContext()->GetSolver() == AlgorithmContext::COIN) {
        // Only the columns a solution better than the incumbent can use: the
        // same answer from a far smaller programme.
        std::vector<const AbaVariable*> columns;
        auto model = RootProof(*this, pricedOut_).ColumnsOfBetterSolutions(columns)
                         ? std::make_shared<CBCHeuristicModel>(this, std::move(columns))
                         : std::make_shared<CBCHeuristicModel>(this);
        model->Build();
        auto heuristic = std::make_shared<CBCHeuristicAlgorithm>();
        heuristic->SetModel(model);
        return heuristic;
    }
    auto model = std::make_shared<CPlexHeuristicModel>(this);
    model->Build();
    auto heuristic = std::make_shared<CPlexHeuristicAlgorithm>();
    heuristic->SetModel(model);
    return heuristic;
}

bool AbacusKidneyColGenSub::RunHeuristic() {
    KLOG(DEBUG) << "Running heuristic";
    if (kidneyMaster_->timeUp()) {
        // Its model is not even built.
        KLOG(INFO) << "No time left for the heuristic";
        return false;
    }
    const auto heuristic = CreateHeuristic();
    heuristic->SetData(kidneyMaster_->GetInputData(), kidneyMaster_->GetExchangeList());
    heuristic->SetAlgorithmContext(kidneyMaster_->GetAlgorithmContext());
    // The heuristic's own limit, within what the search has left.
    double limit = static_cast<double>(kidneyMaster_->GetAlgorithmContext()->maxHeuristicTimeSecs);
    const Deadline end = kidneyMaster_->timeEnd();
    if (!end.IsNone()) limit = limit < 0.0 ? end.SecondsLeft() : std::min(limit, end.SecondsLeft());
    heuristic->SetTimeLimitSecs(limit);
    heuristic->Run();
    if (!heuristic->Found()) {
        KLOG(DEBUG) << "No integer solution found using heuristic";
        return false;
    }
    return AdoptSolution(*heuristic->InternalResult(), "heuristic");
}

bool AbacusKidneyColGenSub::AdoptSolution(const CycleList& entries, const char* source) {
    double value = 0.0;
    int unused = 0;
    if (!kidneyMaster_->EvaluateSolution(entries, value, unused)) {
        KLOG(ERROR) << "The " << source << "'s solution breaks a row; it is not used";
        return false;
    }
    KLOG(DEBUG) << "Found integer solution using " << source << " with bound " << value;
    KLOG(DEBUG) << "LP value is " << lpValue();
    TakeWhenBetter(entries, value, unused);
    return true;
}

int AbacusKidneyColGenSub::generateBranchRules(std::vector<AbaBranchRule>& rules) {
    KLOG(DEBUG) << "Branching rules";
    if (!father() && lastColumns_ == 0) {
        kidneyMaster_->SetPricingMode(0);
        if (kidneyMaster_->GetAlgorithmContext()->maxHeuristicTimeSecs != 0) {
            // With an incumbent the proof comes first: when it solves the
            // programme's own columns exactly on the way, the heuristic (a
            // time-limited solve over the same columns) can find nothing
            // better and is left out.
            bool programmeSolved = false;
            const auto closed = [this, &programmeSolved] {
                const RootProof::Outcome outcome = RootProof(*this, pricedOut_).Run();
                programmeSolved = outcome.programmeSolved;
                return outcome.Closed();
            };
            const bool hadIncumbent = kidneyMaster_->primalBoundAvailable();
            const double incumbent = kidneyMaster_->primalBound();
            if (hadIncumbent && !kidneyMaster_->timeUp() && closed()) return 1;
            if (!programmeSolved) {
                if (RunHeuristic() && kidneyMaster_->BoundsMeet(kidneyMaster_->dualBound())) return 1;
                const bool improved = kidneyMaster_->primalBoundAvailable() &&
                                      (!hadIncumbent || kidneyMaster_->primalBound() != incumbent);
                if (improved && !kidneyMaster_->timeUp() && closed()) return 1;
            }
        }
    }
    return AbaSub::generateBranchRules(rules);
}

AbaSub* AbacusKidneyColGenSub::generateSon(const AbaBranchRule& rule) {
    KLOG(DEBUG) << "Branching.....";
    return new AbacusKidneyColGenSub(kidneyMaster_, this, rule);
}

AbaLpMethod AbacusKidneyColGenSub::chooseLpMethod(int, int) { return AbaLpMethod::Primal; }
