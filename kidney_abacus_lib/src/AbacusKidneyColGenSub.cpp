#include "AbacusKidneyColGenSub.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "AbaConstraint.h"
#include "CbcModel.hpp"
#include "CoinCbcDriver.h"
#include "ReducedSolve.h"
#include "coin/CoinStatus.h"
#include "coin/CoinTimeLimit.h"
#include "AbacusAltruisticVariable.h"
#include "AbacusCycleVariable.h"
#include "AbacusKidneyColGenMaster.h"
#include "AbacusValueAccessor.h"
#include "CBCHeuristicAlgorithm.h"
#include "CBCHeuristicModel.h"
#include "CPlexHeuristicAlgorithm.h"
#include "CPlexHeuristicModel.h"
#include "coin/CoinValues.h"
#include "coin/Tolerance.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleListUtils.h"
#include "cycles/CycleStrategy.h"
#include "cycles/ScopedPricingMode.h"
#include "frame/AlgorithmContext.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "input/InputData.h"
#include "model/IPObjective.h"
#include "model/KidneyConstraint.h"
#include "model/ProblemInfo.h"
#include "pricing/CycleFinder.h"

namespace {

// Values of an objective that is not integral are equal within this,
// relative to their size.
constexpr Tolerance kValues(1e-9);
// A value about to be rounded down reaches the integer this close above it,
// relative to its size.
constexpr Tolerance kSums(1e-6);
// The reduced-cost proof's threshold is lowered by this, relative to the
// bound: Clp's values carry errors of about 1e-7 relative.
constexpr Tolerance kProofSlack(1e-6);
// A dual of the wrong sign up to this size is round-off.
constexpr double kSignSlack = 1e-9;
// From this many columns the proof's solve goes over fewer columns first
// (ReducedSolve): measured on generated 300-pair pools, 14,000 columns took
// 13-16 s in one solve and 2-3 s reduced.
constexpr int kReducedSolveFrom = 2000;
// Past this share of ProofColumnLimit among the programme's own columns
// within reach, the best solution over them is found first, to narrow the
// reach.
constexpr int kTightenShare = 10;
// The least time limit handed to Cbc when the search's time is up: it then
// stops at once with its time-limit status.
constexpr double kLeastSeconds = 0.01;

}  // namespace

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
            buffer.push(new AbacusCycleVariable(kidneyMaster_, objective->CycleCoeff(cycle), cycle, true,
                                                father() ? this : nullptr));
        }
    }
    return result;
}

int AbacusKidneyColGenSub::pricing() {
    pricedOut_ = false;
    const double value = lpValue();
    // The bound of the whole search is reached: no column can raise it.
    if (kidneyMaster_->dualBoundAvailable()) {
        const double dual = kidneyMaster_->dualBound();
        const bool reached = kidneyMaster_->objInteger()
                                 ? std::floor(value + kSums.relative(value)) >= std::floor(dual + kSums.relative(dual))
                                 : value >= dual - kValues.relative(dual);
        if (reached) {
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
    if (kidneyMaster_->betterPrimal(lpValue())) StoreSolution();
    return true;
}

void AbacusKidneyColGenSub::StoreSolution() {
    CycleList chosen;
    int unused = 0;
    for (int i = 0; i < nVar(); ++i) {
        if (!CoinValues::Chosen(xVal(i))) continue;
        if (const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(variable(i))) {
            chosen.push_back(cycle->Cycle());
        } else {
            ++unused;
        }
    }
    double value = 0.0;
    int counted = 0;
    if (!kidneyMaster_->EvaluateSolution(chosen, value, counted)) {
        throw KidneyException("An integer solution of the column-generation programme breaks a row");
    }
    kidneyMaster_->ClearSolution();
    for (const auto& entry : chosen) kidneyMaster_->AddToSolution(entry);
    for (int k = 0; k < unused; ++k) kidneyMaster_->IncrementNumUnusedAltruistics();
}

std::shared_ptr<PrimalHeuristicAlgorithm> AbacusKidneyColGenSub::CreateHeuristic() {
    if (kidneyMaster_->GetAlgorithmContext()->GetSolver() == AlgorithmContext::COIN) {
        // Only the columns a solution better than the incumbent can use: the
        // same answer from a far smaller programme.
        std::vector<const AbaVariable*> columns;
        auto model = HeuristicColumns(columns) ? std::make_shared<CBCHeuristicModel>(this, std::move(columns))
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
    if (kidneyMaster_->betterPrimal(value)) {
        kidneyMaster_->primalBound(value);
        kidneyMaster_->ClearSolution();
        kidneyMaster_->SetSolution(entries);
        kidneyMaster_->SetNumUnusedAltruistics(unused);
    }
    return true;
}

namespace {

int proofColumnLimit = 200000;

}  // namespace

int AbacusKidneyColGenSub::ProofColumnLimit() { return proofColumnLimit; }
void AbacusKidneyColGenSub::SetProofColumnLimit(int limit) { proofColumnLimit = limit; }

bool AbacusKidneyColGenSub::DualBound(double outside, double& bound, std::vector<double>& reduced) {
    AbacusKidneyColGenMaster& master = *kidneyMaster_;
    // y'b, each row at the side its dual's sign refers to.  A <= row with a
    // dual below 0 (or a >= row above 0) would void the bound unless it is
    // round-off: then it costs at most its size times how far a solution's
    // activity can lie from the row's bound (1 for a patient, altruistic or
    // donor row; for an earlier criterion's row, its bound and the most its
    // columns can add up to).
    const int participants = master.ParticipantCount() + master.AltruisticCount();
    double yb = 0.0;
    double slack = 0.0;
    const int dynamicRows = master.FirstDynamicRow();
    const int donorRows = master.FirstDonorRow();
    for (int i = 0; i < nCon(); ++i) {
        const double y = yVal(i);
        const AbaConstraint& row = *constraint(i);
        const bool wrongSign = (row.sense() == AbaCSense::Less && y < 0.0) ||
                               (row.sense() == AbaCSense::Greater && y > 0.0);
        if (wrongSign) {
            if (std::fabs(y) > kSignSlack) {
                KLOG(INFO) << "Reduced-cost bound: the dual of row " << i << " is " << y << ", of the wrong sign";
                return false;
            }
            double reach = 1.0;
            if (i >= dynamicRows && i < donorRows) {
                KidneyConstraint& criterion = *master.Constraints()[static_cast<std::size_t>(i - dynamicRows)];
                ProblemInfo info;
                CycleFinder::DescribeProblem(*master.GetExchangeList(), *master.GetInputData(),
                                             *master.GetAlgorithmContext(), info);
                reach = std::fabs(row.rhs()) + participants * std::fabs(criterion.Limit(info));
                for (int k = 0; k < master.AltruisticCount(); ++k) {
                    reach += std::fabs(criterion.AltCoeff(master.AltruisticNode(k)));
                }
            }
            slack += std::fabs(y) * reach;
        }
        yb += y * row.rhs();
    }
    // Every active column's part; a column outside the programme adds at
    // most `outside`, and a solution holds at most one column per
    // participant.
    reduced.assign(static_cast<std::size_t>(nVar()), 0.0);
    double positive = 0.0;
    for (int i = 0; i < nVar(); ++i) {
        reduced[static_cast<std::size_t>(i)] = activeRedCost(i);
        positive += std::max(reduced[static_cast<std::size_t>(i)], 0.0);
    }
    bound = yb + positive + slack + outside * static_cast<double>(participants);
    return true;
}

double AbacusKidneyColGenSub::ImprovingFloor(double bound) const {
    // The value a better solution reaches: the next integer for an
    // all-integer criterion (less its round-off: a solution's value lies
    // far closer to its integer than that), the incumbent's value itself
    // otherwise.  Halfway to the next integer would be safe too, but on a
    // degenerate root (many reduced costs at 0, a gap of one) it leaves
    // every column within half a unit in reach, too many to solve over.
    const double z = kidneyMaster_->primalBound();
    const double target = kidneyMaster_->objInteger() ? z + 1.0 - kProofSlack.relative(z) : z;
    return target - bound - kProofSlack.relative(bound);
}

std::vector<const AbaVariable*> AbacusKidneyColGenSub::ColumnsAbove(
    const std::vector<double>& reduced, double floor,
    const std::unordered_set<ColumnKey, ColumnKey::Hasher>* also) const {
    std::vector<const AbaVariable*> columns;
    for (int i = 0; i < nVar(); ++i) {
        const AbaVariable* var = variable(i);
        const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(var);
        if (!cycle || reduced[static_cast<std::size_t>(i)] > floor ||
            (also && also->count(ColumnKey(*cycle->Cycle())))) {
            columns.push_back(var);
        }
    }
    return columns;
}

bool AbacusKidneyColGenSub::HeuristicColumns(std::vector<const AbaVariable*>& columns) {
    AbacusKidneyColGenMaster& master = *kidneyMaster_;
    if (lpInfeasible() || !master.maximize() || !master.primalBoundAvailable()) return false;
    // Over the programme's own columns the duals bound every solution
    // exactly as the proof does, without columns from outside.
    double bound = 0.0;
    std::vector<double> reduced;
    if (!DualBound(0.0, bound, reduced)) return false;
    const double floor = ImprovingFloor(bound);
    std::unordered_set<ColumnKey, ColumnKey::Hasher> incumbent;
    for (const auto& entry : *master.GetSolution()) incumbent.insert(ColumnKey(*entry));
    columns = ColumnsAbove(reduced, floor, &incumbent);
    KLOG(DEBUG) << "Heuristic over " << columns.size() << " of " << nVar() << " columns (reduced cost above " << floor
                << ")";
    return true;
}

bool AbacusKidneyColGenSub::CloseByReducedCosts(bool& programmeSolved) {
    programmeSolved = false;
    AbacusKidneyColGenMaster& master = *kidneyMaster_;
    if (father() || lpInfeasible() || !master.maximize() || !master.primalBoundAvailable()) {
        return false;
    }
    if (!pricedOut_) {
        // The programme reached the search's bound without a complete
        // search: only its own columns are known.  Their exact solve, as the
        // heuristic's, may meet that bound.
        std::vector<const AbaVariable*> columns;
        if (!HeuristicColumns(columns) || SolveExactly(columns, "the programme's columns") == Exact::NotSolved) {
            return false;
        }
        programmeSolved = true;
        if (!master.BoundsMeet(master.dualBound())) return false;
        KLOG(INFO) << "Reduced-cost proof at the root: the root is closed at " << master.primalBound();
        return true;
    }
    // A column outside the programme has a reduced cost of at most epsilon:
    // the search that priced it out was complete.
    double bound = 0.0;
    std::vector<double> reduced;
    if (!DualBound(master.machineEps(), bound, reduced)) {
        KLOG(INFO) << "Reduced-cost proof at the root: no bound from the duals; branching";
        return false;
    }
    double floor = ImprovingFloor(bound);
    // No solution reaches the next value: the incumbent is optimal.
    const auto boundMet = [&] {
        if (floor <= 0.0) return false;
        KLOG(INFO) << "Reduced-cost proof at the root: the duals bound every solution by " << bound
                   << "; the root is closed at " << master.primalBound();
        return true;
    };
    if (boundMet()) return true;
    const int limit = ProofColumnLimit();
    std::vector<const AbaVariable*> columns = ColumnsAbove(reduced, floor);
    if (static_cast<int>(columns.size()) > limit / kTightenShare) {
        // A far incumbent leaves much within reach: the best solution over
        // the programme's own columns within reach comes first (exact), and
        // the reach shrinks to its gap.
        if (SolveExactly(columns, "the programme's columns") == Exact::NotSolved) {
            KLOG(INFO) << "Reduced-cost proof at the root: the integer programme over the programme's columns was "
                          "not solved; branching";
            return false;
        }
        programmeSolved = true;
        floor = ImprovingFloor(bound);
        if (boundMet()) return true;
        columns = ColumnsAbove(reduced, floor);
    }
    const int inProgramme = static_cast<int>(columns.size());
    if (inProgramme >= limit) {
        KLOG(INFO) << "Reduced-cost proof at the root: more than " << limit << " columns above " << floor;
        return MeetBoundNearby(columns, floor, CycleList());
    }
    const auto accessor = std::make_shared<AbacusValueAccessor>(this);
    const PricingResult found =
        master.GetCycleStrategy()->FindColumnsAbove(accessor, master.GetObjective(), floor, limit - inProgramme);
    if (!found.complete) {
        if (master.timeUp()) return false;
        KLOG(INFO) << "Reduced-cost proof at the root: more than " << limit << " columns above " << floor;
        return MeetBoundNearby(columns, floor, *found.columns);
    }
    std::vector<std::unique_ptr<AbacusCycleVariable>> made;
    for (const auto& entry : *found.columns) {
        made.push_back(std::make_unique<AbacusCycleVariable>(kidneyMaster_, master.GetObjective()->CycleCoeff(entry),
                                                             entry, false, nullptr));
        columns.push_back(made.back().get());
    }
    KLOG(INFO) << "Reduced-cost proof at the root: " << columns.size() << " columns above " << floor << " (incumbent "
               << master.primalBound() << ", bound " << bound << ", " << found.columns->size()
               << " of them priced now)";
    const Exact outcome = SolveExactly(columns, "every column within reach");
    if (outcome == Exact::NotSolved) {
        KLOG(INFO) << "Reduced-cost proof at the root: the integer programme over those columns was not solved; "
                      "branching";
        return false;
    }
    KLOG(INFO) << "Reduced-cost proof at the root: the root is closed at " << master.primalBound();
    return true;
}

bool AbacusKidneyColGenSub::MeetBoundNearby(std::vector<const AbaVariable*> columns, double floor,
                                            const CycleList& outside) {
    AbacusKidneyColGenMaster& master = *kidneyMaster_;
    // A degenerate root (many reduced costs at 0) with a gap of one leaves
    // more columns within reach than the proof solves over; a solution that
    // meets the bound still closes the root, and it can only use columns
    // within reach.
    const auto branching = [] {
        KLOG(INFO) << "Reduced-cost proof at the root: branching";
        return false;
    };
    PricingResult searched;
    const CycleList* nearby = &outside;
    if (outside.empty()) {
        const auto accessor = std::make_shared<AbacusValueAccessor>(this);
        searched = master.GetCycleStrategy()->FindColumnsAbove(accessor, master.GetObjective(), floor,
                                                               ProofColumnLimit());
        nearby = searched.columns.get();
    }
    if (master.timeUp() || !nearby || nearby->empty()) return branching();
    std::vector<std::unique_ptr<AbacusCycleVariable>> made;
    for (const auto& entry : *nearby) {
        made.push_back(std::make_unique<AbacusCycleVariable>(kidneyMaster_, master.GetObjective()->CycleCoeff(entry),
                                                             entry, false, nullptr));
        columns.push_back(made.back().get());
    }
    if (SolveExactly(columns, "the programme's columns within reach and columns from outside") ==
            Exact::NotSolved ||
        !master.BoundsMeet(master.dualBound())) {
        return branching();
    }
    KLOG(INFO) << "Reduced-cost proof at the root: a solution meets the bound; the root is closed at "
               << master.primalBound();
    return true;
}

AbacusKidneyColGenSub::Exact AbacusKidneyColGenSub::SolveExactly(std::vector<const AbaVariable*> columns,
                                                                 const char* what) {
    AbacusKidneyColGenMaster& master = *kidneyMaster_;
    // The incumbent's columns join them, so that the solve starts from it.
    std::vector<std::unique_ptr<AbacusCycleVariable>> made;
    std::unordered_set<ColumnKey, ColumnKey::Hasher> listed;
    for (const AbaVariable* var : columns) {
        if (const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(var)) {
            listed.insert(ColumnKey(*cycle->Cycle()));
        }
    }
    std::unordered_set<ColumnKey, ColumnKey::Hasher> incumbent;
    for (const auto& entry : *master.GetSolution()) {
        incumbent.insert(ColumnKey(*entry));
        if (listed.count(ColumnKey(*entry))) continue;
        made.push_back(std::make_unique<AbacusCycleVariable>(kidneyMaster_, master.GetObjective()->CycleCoeff(entry),
                                                             entry, false, nullptr));
        columns.push_back(made.back().get());
    }
    KLOG(INFO) << "Reduced-cost proof at the root: exact solve over " << columns.size() << " columns, " << what;
    if (columns.empty()) {
        // Only the empty solution is left to try.
        AdoptSolution(CycleList(), "reduced-cost proof");
        return Exact::Solved;
    }
    const auto programme = std::make_shared<CBCHeuristicModel>(this, columns);
    programme->Build();
    std::vector<double> start(columns.size(), 0.0);
    for (std::size_t j = 0; j < columns.size(); ++j) {
        if (const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(columns[j])) {
            start[j] = incumbent.count(ColumnKey(*cycle->Cycle())) ? 1.0 : 0.0;
        } else if (const auto* unused = dynamic_cast<const AbacusAltruisticVariable*>(columns[j])) {
            bool starts = false;
            for (const auto& entry : *master.GetSolution()) {
                starts = starts || (entry->AltruisticCycle() && entry->Contains(unused->Source()));
            }
            start[j] = starts ? 0.0 : 1.0;
        }
    }
    // The coin route's exact solve: Cbc's standard driver, over fewer
    // columns first when there are many, bounded by the search's time left.
    const auto limits = [&master](CbcModel& cbc) {
        const Deadline end = master.timeEnd();
        if (end.IsNone()) return CoinTimeLimit();
        const CoinTimeLimit limit(Deadline::In(std::max(end.SecondsLeft(), kLeastSeconds)));
        limit.Bound(cbc);
        return limit;
    };
    CoinCbcDriver driver(*programme, 1.0, limits);
    std::vector<int> all(columns.size());
    std::iota(all.begin(), all.end(), 0);
    std::unique_ptr<CbcModel> cbc;
    if (static_cast<int>(all.size()) >= kReducedSolveFrom) {
        ReducedSolve reduced(*programme, 1.0, driver, all, start, 0, true, [&master] { return !master.timeUp(); });
        cbc = reduced.Solve().cbc;
    }
    if (!cbc) cbc = driver.SolveOver(all, start);
    const SolveOutcome outcome = CoinStatus::Of(*cbc);
    if (outcome == SolveOutcome::Infeasible) return Exact::NoSolution;
    if (outcome != SolveOutcome::Optimal || !cbc->bestSolution()) return Exact::NotSolved;
    CycleList chosen;
    const std::vector<int>& solved = driver.Columns();
    for (int i = 0; i < cbc->getNumCols(); ++i) {
        const auto& entry = programme->Cycles()[static_cast<std::size_t>(solved[static_cast<std::size_t>(i)])];
        if (entry && CoinValues::Chosen(cbc->bestSolution()[i])) chosen.push_back(entry);
    }
    return AdoptSolution(chosen, "reduced-cost proof") ? Exact::Solved : Exact::NotSolved;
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
            const bool hadIncumbent = kidneyMaster_->primalBoundAvailable();
            const double incumbent = kidneyMaster_->primalBound();
            if (hadIncumbent && !kidneyMaster_->timeUp() && CloseByReducedCosts(programmeSolved)) return 1;
            if (!programmeSolved) {
                if (RunHeuristic() && kidneyMaster_->BoundsMeet(kidneyMaster_->dualBound())) return 1;
                const bool improved = kidneyMaster_->primalBoundAvailable() &&
                                      (!hadIncumbent || kidneyMaster_->primalBound() != incumbent);
                if (improved && !kidneyMaster_->timeUp() && CloseByReducedCosts(programmeSolved)) return 1;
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
