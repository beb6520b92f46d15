#include "RootProof.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "AbaConstraint.h"
#include "CbcModel.hpp"
#include "CoinCbcDriver.h"
#include "ReducedSolve.h"
#include "coin/CoinStatus.h"
#include "coin/CoinTimeLimit.h"
#include "AbacusAltruisticVariable.h"
#include "AbacusCycleVariable.h"
#include "AbacusKidneyColGenMaster.h"
#include "AbacusKidneyColGenSub.h"
#include "AbacusValueAccessor.h"
#include "CBCHeuristicModel.h"
#include "coin/CoinValues.h"
#include "coin/ValueTolerances.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleStrategy.h"
#include "frame/Log.h"
#include "input/InputData.h"
#include "model/IPObjective.h"
#include "model/KidneyConstraint.h"
#include "model/ProblemInfo.h"
#include "pricing/CycleFinder.h"

namespace {

// From this many columns the proof's solve goes over fewer columns first
// (ReducedSolve): measured on generated 300-pair pools, 14,000 columns took
// 13-16 s in one solve and 2-3 s reduced.
constexpr int kReducedSolveFrom = 2000;
// Past this share of the column limit among the programme's own columns
// within reach, the best solution over them is found first, to narrow the
// reach.
constexpr int kTightenShare = 10;
// The least time limit handed to Cbc when the search's time is up: it then
// stops at once with its time-limit status.
constexpr double kLeastSeconds = 0.01;

int columnLimit = 200000;

}  // namespace

int RootProof::ColumnLimit() { return columnLimit; }
void RootProof::SetColumnLimit(int limit) { columnLimit = limit; }

RootProof::RootProof(AbacusKidneyColGenSub& node, bool pricedOut)
    : node_(node), master_(*node.KidneyMaster()), pricedOut_(pricedOut) {}

RootProof::~RootProof() = default;

RootProof::Outcome RootProof::Run() {
    using Ending = Outcome::Ending;
    programmeSolved_ = false;
    if (node_.father() || node_.lpInfeasible() || !master_.maximize() || !master_.primalBoundAvailable()) {
        return Ended(Ending::NotApplicable);
    }
    if (!pricedOut_) return SolveProgrammeOnly();
    // A column outside the programme has a reduced cost of at most epsilon:
    // the search that priced it out was complete.
    if (!BoundFromDuals(node_.PricingEpsilon())) {
        KLOG(INFO) << "Reduced-cost proof at the root: no bound from the duals; branching";
        return Ended(Ending::NoBound);
    }
    floor_ = ImprovingFloor();
    if (BoundMet()) return Ended(Ending::Closed);
    const int limit = ColumnLimit();
    std::vector<const AbaVariable*> columns = ColumnsAbove();
    if (static_cast<int>(columns.size()) > limit / kTightenShare) {
        if (!NarrowReach(columns)) return Ended(Ending::NotSolved);
        if (BoundMet()) return Ended(Ending::Closed);
    }
    const int inProgramme = static_cast<int>(columns.size());
    if (inProgramme >= limit) {
        KLOG(INFO) << "Reduced-cost proof at the root: more than " << limit << " columns above " << floor_;
        return MeetBoundNearby(columns, CycleList());
    }
    const PricingResult found = PriceWithinReach(limit - inProgramme);
    if (!found.complete) {
        if (master_.timeUp()) return Ended(Ending::TimeUp);
        KLOG(INFO) << "Reduced-cost proof at the root: more than " << limit << " columns above " << floor_;
        return MeetBoundNearby(columns, *found.columns);
    }
    return SolveWithinReach(columns, *found.columns);
}

RootProof::Outcome RootProof::SolveProgrammeOnly() {
    // The programme reached the search's bound without a complete search:
    // only its own columns are known.  Their exact solve, as the
    // heuristic's, may meet that bound.
    std::vector<const AbaVariable*> columns;
    if (!ColumnsOfBetterSolutions(columns) || SolveExactly(columns, "the programme's columns") == Exact::NotSolved) {
        return Ended(Outcome::Ending::NotSolved);
    }
    programmeSolved_ = true;
    if (!master_.BoundsMeet(master_.dualBound())) return Ended(Outcome::Ending::NotSolved);
    KLOG(INFO) << "Reduced-cost proof at the root: the root is closed at " << master_.primalBound();
    return Ended(Outcome::Ending::Closed);
}

bool RootProof::ColumnsOfBetterSolutions(std::vector<const AbaVariable*>& columns) {
    if (node_.lpInfeasible() || !master_.maximize() || !master_.primalBoundAvailable()) return false;
    // Over the programme's own columns the duals bound every solution
    // exactly as the proof does, without columns from outside.
    if (!BoundFromDuals(0.0)) return false;
    floor_ = ImprovingFloor();
    KeySet incumbent;
    for (const auto& entry : *master_.GetSolution()) incumbent.insert(ColumnKey(*entry));
    columns = ColumnsAbove(&incumbent);
    KLOG(DEBUG) << "Heuristic over " << columns.size() << " of " << node_.nVar() << " columns (reduced cost above "
                << floor_ << ")";
    return true;
}

bool RootProof::BoundFromDuals(double outside) {
    // y'b, each row at the side its dual's sign refers to.  A <= row with a
    // dual below 0 (or a >= row above 0) would void the bound unless it is
    // round-off: then it costs at most its size times how far a solution's
    // activity can lie from the row's bound (1 for a patient, altruistic or
    // donor row; for an earlier criterion's row, its bound and the most its
    // columns can add up to).
    const int participants = master_.ParticipantCount() + master_.AltruisticCount();
    double yb = 0.0;
    double slack = 0.0;
    double largest = 0.0;
    for (int i = 0; i < node_.nCon(); ++i) largest = std::max(largest, std::fabs(node_.yVal(i)));
    const int dynamicRows = master_.FirstDynamicRow();
    const int donorRows = master_.FirstDonorRow();
    for (int i = 0; i < node_.nCon(); ++i) {
        const double y = node_.yVal(i);
        const AbaConstraint& row = *node_.constraint(i);
        const bool wrongSign = (row.sense() == AbaCSense::Less && y < 0.0) ||
                               (row.sense() == AbaCSense::Greater && y > 0.0);
        if (wrongSign) {
            if (std::fabs(y) > kDualSign.relative(largest)) {
                KLOG(INFO) << "Reduced-cost bound: the dual of row " << i << " is " << y << ", of the wrong sign";
                return false;
            }
            double reach = 1.0;
            if (i >= dynamicRows && i < donorRows) {
                KidneyConstraint& criterion = *master_.Constraints()[static_cast<std::size_t>(i - dynamicRows)];
                ProblemInfo info;
                CycleFinder::DescribeProblem(*master_.GetExchangeList(), *master_.GetInputData(),
                                             *master_.GetAlgorithmContext(), info);
                reach = std::fabs(row.rhs()) + participants * std::fabs(criterion.Limit(info));
                for (int k = 0; k < master_.AltruisticCount(); ++k) {
                    reach += std::fabs(criterion.AltCoeff(master_.AltruisticNode(k)));
                }
            }
            slack += std::fabs(y) * reach;
        }
        yb += y * row.rhs();
    }
    // Every active column's part; a column outside the programme adds at
    // most `outside`, and a solution holds at most one column per
    // participant.
    reduced_.assign(static_cast<std::size_t>(node_.nVar()), 0.0);
    double positive = 0.0;
    for (int i = 0; i < node_.nVar(); ++i) {
        reduced_[static_cast<std::size_t>(i)] = node_.activeRedCost(i);
        positive += std::max(reduced_[static_cast<std::size_t>(i)], 0.0);
    }
    bound_ = yb + positive + slack + outside * static_cast<double>(participants);
    return true;
}

double RootProof::ImprovingFloor() const {
    // The value a better solution reaches: the next integer for an
    // all-integer criterion (less its round-off: a solution's value lies
    // far closer to its integer than that), the incumbent's value itself
    // otherwise.  Halfway to the next integer would be safe too, but on a
    // degenerate root (many reduced costs at 0, a gap of one) it leaves
    // every column within half a unit in reach, too many to solve over.
    const double z = master_.primalBound();
    const double target = master_.objInteger() ? z + 1.0 - kSums.relative(z) : z;
    return target - bound_ - kSums.relative(bound_);
}

bool RootProof::BoundMet() const {
    if (floor_ <= 0.0) return false;
    KLOG(INFO) << "Reduced-cost proof at the root: the duals bound every solution by " << bound_
               << "; the root is closed at " << master_.primalBound();
    return true;
}

std::vector<const AbaVariable*> RootProof::ColumnsAbove(const KeySet* also) const {
    std::vector<const AbaVariable*> columns;
    for (int i = 0; i < node_.nVar(); ++i) {
        const AbaVariable* var = node_.variable(i);
        const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(var);
        if (!cycle || reduced_[static_cast<std::size_t>(i)] > floor_ ||
            (also && also->count(ColumnKey(*cycle->Cycle())))) {
            columns.push_back(var);
        }
    }
    return columns;
}

bool RootProof::NarrowReach(std::vector<const AbaVariable*>& columns) {
    // A far incumbent leaves much within reach: the best solution over the
    // programme's own columns within reach comes first (exact), and the
    // reach shrinks to its gap.
    if (SolveExactly(columns, "the programme's columns") == Exact::NotSolved) {
        KLOG(INFO) << "Reduced-cost proof at the root: the integer programme over the programme's columns was "
                      "not solved; branching";
        return false;
    }
    programmeSolved_ = true;
    floor_ = ImprovingFloor();
    // Once the bound is met (BoundMet) no columns are needed.
    if (floor_ <= 0.0) columns = ColumnsAbove();
    return true;
}

PricingResult RootProof::PriceWithinReach(int room) {
    const auto accessor = std::make_shared<AbacusValueAccessor>(&node_);
    return master_.GetCycleStrategy()->FindColumnsAbove(accessor, master_.GetObjective(), floor_, room);
}

RootProof::Outcome RootProof::SolveWithinReach(std::vector<const AbaVariable*> columns, const CycleList& priced) {
    std::vector<std::unique_ptr<AbacusCycleVariable>> made;
    AddColumns(priced, made, columns);
    KLOG(INFO) << "Reduced-cost proof at the root: " << columns.size() << " columns above " << floor_ << " (incumbent "
               << master_.primalBound() << ", bound " << bound_ << ", " << priced.size() << " of them priced now)";
    const Exact exact = SolveExactly(columns, "every column within reach");
    if (exact == Exact::NotSolved) {
        KLOG(INFO) << "Reduced-cost proof at the root: the integer programme over those columns was not solved; "
                      "branching";
        return Ended(Outcome::Ending::NotSolved);
    }
    if (exact == Exact::Unproven) {
        // Its best solution is the programme's columns' best as far as Cbc
        // can tell: the heuristic, over fewer columns, has nothing to add.
        programmeSolved_ = true;
        KLOG(INFO) << "Reduced-cost proof at the root: values as close as the columns' (grain " << master_.valueGrain()
                   << ") are not told apart at " << master_.primalBound() << "; branching";
        return Ended(Outcome::Ending::NotSolved);
    }
    KLOG(INFO) << "Reduced-cost proof at the root: the root is closed at " << master_.primalBound();
    return Ended(Outcome::Ending::Closed);
}

RootProof::Outcome RootProof::MeetBoundNearby(std::vector<const AbaVariable*> columns, const CycleList& outside) {
    // A degenerate root (many reduced costs at 0) with a gap of one leaves
    // more columns within reach than the proof solves over; a solution that
    // meets the bound still closes the root, and it can only use columns
    // within reach.
    const auto branching = [this] {
        KLOG(INFO) << "Reduced-cost proof at the root: branching";
        return Ended(Outcome::Ending::TooManyColumns);
    };
    PricingResult searched;
    const CycleList* nearby = &outside;
    if (outside.empty()) {
        searched = PriceWithinReach(ColumnLimit());
        nearby = searched.columns.get();
    }
    if (master_.timeUp() || !nearby || nearby->empty()) return branching();
    std::vector<std::unique_ptr<AbacusCycleVariable>> made;
    AddColumns(*nearby, made, columns);
    if (SolveExactly(columns, "the programme's columns within reach and columns from outside") == Exact::NotSolved ||
        !master_.BoundsMeet(master_.dualBound())) {
        return branching();
    }
    KLOG(INFO) << "Reduced-cost proof at the root: a solution meets the bound; the root is closed at "
               << master_.primalBound();
    return Ended(Outcome::Ending::Closed);
}

void RootProof::AddColumns(const CycleList& entries, std::vector<std::unique_ptr<AbacusCycleVariable>>& made,
                           std::vector<const AbaVariable*>& columns) const {
    for (const auto& entry : entries) {
        made.push_back(std::make_unique<AbacusCycleVariable>(&master_, master_.GetObjective()->CycleCoeff(entry), entry,
                                                             false, nullptr));
        columns.push_back(made.back().get());
    }
}

RootProof::Exact RootProof::SolveExactly(std::vector<const AbaVariable*> columns, const char* what) {
    // The incumbent's columns join them, so that the solve starts from it.
    std::vector<std::unique_ptr<AbacusCycleVariable>> made;
    KeySet listed;
    for (const AbaVariable* var : columns) {
        if (const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(var)) {
            listed.insert(ColumnKey(*cycle->Cycle()));
        }
    }
    KeySet incumbent;
    CycleList joining;
    for (const auto& entry : *master_.GetSolution()) {
        incumbent.insert(ColumnKey(*entry));
        if (!listed.count(ColumnKey(*entry))) joining.push_back(entry);
    }
    AddColumns(joining, made, columns);
    // A better solution over these columns lies a whole multiple of their
    // values' grain above the incumbent: the master's closing tests too
    // must tell those values apart.
    for (const AbaVariable* var : columns) master_.noteValue(var->obj());
    // Nothing is solved once the search's time is up.
    if (master_.timeUp()) return Exact::NotSolved;
    KLOG(INFO) << "Reduced-cost proof at the root: exact solve over " << columns.size() << " columns, " << what;
    if (columns.empty()) {
        // Only the empty solution is left to try.
        node_.AdoptSolution(CycleList(), "reduced-cost proof");
        return Exact::Solved;
    }
    const auto programme = std::make_shared<CBCHeuristicModel>(&node_, columns);
    programme->Build();
    if (programme->Stopped()) return Exact::NotSolved;
    std::vector<double> start(columns.size(), 0.0);
    for (std::size_t j = 0; j < columns.size(); ++j) {
        if (const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(columns[j])) {
            start[j] = incumbent.count(ColumnKey(*cycle->Cycle())) ? 1.0 : 0.0;
        } else if (const auto* unused = dynamic_cast<const AbacusAltruisticVariable*>(columns[j])) {
            bool starts = false;
            for (const auto& entry : *master_.GetSolution()) {
                starts = starts || (entry->AltruisticCycle() && entry->Contains(unused->Source()));
            }
            start[j] = starts ? 0.0 : 1.0;
        }
    }
    // The coin route's exact solve: Cbc's standard driver, over fewer
    // columns first when there are many, bounded by the search's time left.
    AbacusKidneyColGenMaster& master = master_;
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
    // ReducedSolve closes within the relaxation's tolerances, coarser than
    // Cbc's proof: not where even that proof is no proof.
    const bool provable = SolverProofExact(master_.primalBound(), master_.valueGrain());
    if (provable && static_cast<int>(all.size()) >= kReducedSolveFrom) {
        ReducedSolve reduced(*programme, 1.0, driver, all, start, 0, true, master.timeEnd());
        cbc = reduced.Solve().cbc;
    }
    if (!cbc) {
        if (master_.timeUp()) return Exact::NotSolved;
        cbc = driver.SolveOver(all, start);
    }
    const SolveOutcome outcome = CoinStatus::Of(*cbc);
    const auto proven = [this](Exact exact) {
        return SolverProofExact(master_.primalBound(), master_.valueGrain()) ? exact : Exact::Unproven;
    };
    if (outcome == SolveOutcome::Infeasible) return proven(Exact::NoSolution);
    if (outcome != SolveOutcome::Optimal || !cbc->bestSolution()) return Exact::NotSolved;
    CycleList chosen;
    const std::vector<int>& solved = driver.Columns();
    for (int i = 0; i < cbc->getNumCols(); ++i) {
        const auto& entry = programme->Cycles()[static_cast<std::size_t>(solved[static_cast<std::size_t>(i)])];
        if (entry && CoinValues::Chosen(cbc->bestSolution()[i])) chosen.push_back(entry);
    }
    return node_.AdoptSolution(chosen, "reduced-cost proof") ? proven(Exact::Solved) : Exact::NotSolved;
}
