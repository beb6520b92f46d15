/*
 * Runs a depth-first branch and price over one shared linear programme. run() resets the counters,
 * the pool and the programme, and calls initializeParameters and then initializeOptimization,
 * which must call initializePools. It then builds the rows, seeds the root with the start columns,
 * and pops nodes from a stack until none is left or time runs out. processOnce solves a node's
 * programme again and again: it settles infeasibility by a Farkas ray and initMakeFeas, prices
 * columns, and then rounds the node's bound and branches. The nodes reach the pool, the rows and
 * the programme through the master, so every node uses the same columns and the same programme.
 */
#include "AbaMaster.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "AbaConstraint.h"
#include "AbaLp.h"
#include "coin/StdoutSilencer.h"
#include "AbaSub.h"
#include "AbaVarPool.h"
#include "AbaVariable.h"
#include "CoinFinite.hpp"
#include "coin/ValueTolerances.h"

// Cutting planes and parameter files are refused at once. The bounds start at their worst values,
// so any solution improves the primal bound and any node bound tightens the dual bound.
AbaMaster::AbaMaster(const std::string& problemName, bool cutting, bool pricing, AbaOptSense sense, double eps,
                     double machineEps, double infinity, bool readParamFromFile)
    : problemName_(problemName),
      pricing_(pricing),
      sense_(sense),
      eps_(eps),
      machineEps_(machineEps),
      infinity_(infinity) {
    if (cutting) throw std::invalid_argument("AbaMaster: cutting planes are not supported");
    if (readParamFromFile) throw std::invalid_argument("AbaMaster: parameters are set in code, not read from a file");
    // When maximising, the primal bound starts at -infinity and the dual bound at +infinity; both
    // are counted as unavailable until they fall strictly inside the infinity given.
    primalBound_ = maximize() ? -infinity_ : infinity_;
    dualBound_ = maximize() ? infinity_ : -infinity_;
}

AbaMaster::~AbaMaster() = default;

const char* AbaMaster::statusText(Status status) {
    switch (status) {
        case Status::Unprocessed:
            return "Unprocessed";
        case Status::Optimal:
            return "Optimal";
        case Status::Infeasible:
            return "Infeasible";
        case Status::MaxCowTime:
            return "MaxCowTime";
        case Status::TimeLimit:
            return "TimeLimit";
        case Status::Undecided:
            return "Undecided";
        case Status::Error:
            return "Error";
    }
    // This is reached only for a value outside the listed enumerators.
    return "Error";
}

bool AbaMaster::betterPrimal(double x) const { return maximize() ? x > primalBound_ : x < primalBound_; }
bool AbaMaster::betterDual(double x) const { return maximize() ? x < dualBound_ : x > dualBound_; }
bool AbaMaster::primalBoundAvailable() const { return std::fabs(primalBound_) < infinity_; }
bool AbaMaster::dualBoundAvailable() const { return std::fabs(dualBound_) < infinity_; }

// The gap is taken as a percentage of the primal bound: a primal bound of 100 and a dual bound of
// 110 give 10. When the primal bound is 0 and the gap is not, the quotient has no meaning, so
// infinity is answered.
double AbaMaster::guarantee() const {
    if (!primalBoundAvailable() || !dualBoundAvailable()) return infinity_;
    const double gap = std::fabs(dualBound_ - primalBound_);
    if (gap == 0.0) return 0.0;
    if (primalBound_ == 0.0) return infinity_;
    return 100.0 * gap / std::fabs(primalBound_);
}

void AbaMaster::pricingFreq(int frequency) {
    if (frequency < 0) throw std::invalid_argument("AbaMaster: the pricing frequency must not be negative");
    pricingFreq_ = frequency;
}

void AbaMaster::varElimMode(VarElimMode mode) { varElimMode_ = mode; }

void AbaMaster::maxCowTime(const std::string& hhmmss) {
    // Hours of 1 to 6 digits, then minutes and seconds of 1 or 2 digits each,
    // below 60, joined by colons.  Read by hand: a regular expression's
    // matcher recurses once per character and overflows the stack on a long
    // text.
    const std::size_t maxDigits[] = {6, 2, 2};
    const long maxValue[] = {999999, 59, 59};
    long field[3] = {0, 0, 0};
    std::size_t at = 0;
    bool valid = true;
    for (int i = 0; i < 3 && valid; ++i) {
        if (i > 0) valid = at < hhmmss.size() && hhmmss[at++] == ':';
        const std::size_t start = at;
        // The digit count stops each field at its maximum length. With "1234567:00:00" the hours
        // take six digits and the next step wants ':' but finds '7', so the text is refused.
        while (valid && at < hhmmss.size() && hhmmss[at] >= '0' && hhmmss[at] <= '9' && at - start < maxDigits[i]) {
            field[i] = field[i] * 10 + (hhmmss[at++] - '0');
        }
        valid = valid && at > start && field[i] <= maxValue[i];
    }
    if (!valid || at != hhmmss.size()) {
        throw std::invalid_argument("AbaMaster: the time limit \"" + hhmmss + "\" is not of the form hh:mm:ss");
    }
    // For example, "1:05:30" gives 3600 + 300 + 30 = 5730 seconds.
    maxCowSeconds_ = static_cast<double>(field[0]) * 3600.0 + field[1] * 60.0 + field[2];
}

void AbaMaster::nBranchingVariableCandidates(int n) {
    if (n < 1) throw std::invalid_argument("AbaMaster: the number of branching candidates must be at least 1");
    nCandidates_ = n;
}

bool AbaMaster::timeUp() const { return timeEnd().Expired(); }

// This decides which limit to report once the deadline from timeEnd() has passed. Without an
// overall deadline only the cow limit can have stopped the search.
AbaMaster::Status AbaMaster::timeUpStatus() const {
    if (deadline_.IsNone()) return Status::MaxCowTime;
    if (deadline_.Expired()) return Status::TimeLimit;
    // A solver's own clock may stop a hair before ours: the earlier limit is
    // the one that stopped it.
    return cowDeadline_.When() < deadline_.When() ? Status::MaxCowTime : Status::TimeLimit;
}

void AbaMaster::out(const std::string& text) const {
    if (sink_) sink_(text);
}

long AbaMaster::lpIterations() const { return lp_ ? lp_->iterations() : 0; }
int AbaMaster::nVarPool() const { return pool_ ? pool_->number() : 0; }

// The master takes ownership of the rows, and rowPtrs_ keeps them in the same order, so a column's
// row indices refer to positions in the programme. The pool merges duplicate columns. Only a
// column new to the pool becomes a start column and adds its objective to grain_.
void AbaMaster::initializePools(AbaBuffer<AbaConstraint>& constraints, AbaBuffer<AbaVariable>& variables,
                                int /*varReserve*/, int /*conReserve*/, bool dynamicCutPool) {
    if (dynamicCutPool) throw std::invalid_argument("AbaMaster: cutting planes are not supported");
    rows_ = constraints.release();
    rowPtrs_.clear();
    for (const auto& row : rows_) rowPtrs_.push_back(row.get());
    startVars_.clear();
    std::vector<char> taken;
    for (auto& var : variables.release()) {
        AbaColumn column;
        var->nonZeros(rowPtrs_, column.index, column.value);
        const double obj = var->obj();
        const auto [index, isNew] = pool_->insert(std::move(var), std::move(column));
        if (isNew) {
            startVars_.push_back(index);
            grain_.Add(obj);
        }
    }
    poolsInitialized_ = true;
}

// Each row becomes a range, with COIN_DBL_MAX standing for a missing side. This must run after
// initializePools and before the root adds any column, because setRows may be called only once and
// before any column.
void AbaMaster::buildLp() {
    std::vector<double> lower, upper;
    for (const AbaConstraint* row : rowPtrs_) {
        switch (row->sense()) {
            case AbaCSense::Less:
                lower.push_back(-COIN_DBL_MAX);
                upper.push_back(row->rhs());
                break;
            case AbaCSense::Equal:
                lower.push_back(row->rhs());
                upper.push_back(row->rhs());
                break;
            case AbaCSense::Greater:
                lower.push_back(row->rhs());
                upper.push_back(COIN_DBL_MAX);
                break;
        }
    }
    lp_->setRows(lower, upper);
}

// With an integer objective no solution lies between a bound and the next integer inward. The
// slack absorbs round-off: when maximising, 6.9999999999 plus the slack floors to 7, not 6.
double AbaMaster::roundBound(double value) const {
    if (!objInteger_) return value;
    const double slack = kSums.relative(value);
    return maximize() ? std::floor(value + slack) : std::ceil(value - slack);
}

// With an integer objective, a node must reach at least the primal bound plus 1 to hold a better
// solution. When maximising with a primal bound of 10, a node bound of 10.4 is fathomed.
// Otherwise, a bound within the value slack of the primal bound is fathomed.
bool AbaMaster::canFathom(double bound) const {
    if (!primalBoundAvailable()) return false;
    if (objInteger_) return maximize() ? bound < primalBound_ + 0.5 : bound > primalBound_ - 0.5;
    const double slack = valueSlack(primalBound_);
    return maximize() ? bound <= primalBound_ + slack : bound >= primalBound_ - slack;
}

// The best of the live bounds replaces the dual bound only when it is tighter, so the dual bound
// never loosens.
void AbaMaster::updateDualBound(const std::vector<double>& liveBounds) {
    if (liveBounds.empty()) return;
    const double best = maximize() ? *std::max_element(liveBounds.begin(), liveBounds.end())
                                   : *std::min_element(liveBounds.begin(), liveBounds.end());
    if (betterDual(best)) dualBound_ = best;
}

// The outcome is passed back as an int. Time and count are taken for every call, including
// strong-branching trials.
int AbaMaster::solveLp(AbaLpMethod method, bool afresh) {
    const auto start = std::chrono::steady_clock::now();
    const AbaLp::Outcome outcome = lp_->solve(method, timeEnd(), afresh);
    lpSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++nLp_;
    return static_cast<int>(outcome);
}

// Standard output is silenced only while run() executes, so the summary below goes to the sink
// after it is restored.
AbaMaster::Status AbaMaster::optimize() {
    {
        const StdoutSilencer quiet;
        status_ = run();
    }
    std::ostringstream text;
    text << "Branch and price of " << problemName_ << " ended: " << statusText(status_) << "; primal bound "
         << primalBound_ << ", dual bound " << dualBound_ << "; " << nSub_ << " nodes, " << nLp_ << " LP solves ("
         << lpIterations() << " iterations, " << lpSeconds_ << " s), " << nPricing_ << " pricing calls, " << nVarPool()
         << " columns in the pool";
    if (outLevel_ != OutLevel::Silent) out(text.str());
    return status_;
}

// The counters, the grain, the pool and the programme are rebuilt on every call, so optimize() may
// be called again.
AbaMaster::Status AbaMaster::run() {
    nSub_ = nLp_ = nPricing_ = nUndecided_ = 0;
    grain_ = ValueGrain();
    lpSeconds_ = 0.0;
    pool_ = std::make_unique<AbaVarPool>();
    lp_ = std::make_unique<AbaLp>(sense_);
    rows_.clear();
    rowPtrs_.clear();
    poolsInitialized_ = false;

    initializeParameters();
    cowDeadline_ = maxCowSeconds_ > 0.0 ? Deadline::In(maxCowSeconds_) : Deadline();
    initializeOptimization();
    if (!poolsInitialized_) throw std::logic_error("AbaMaster: initializePools was not called");
    buildLp();

    std::vector<std::unique_ptr<AbaSub>> open;
    std::vector<std::unique_ptr<AbaSub>> done;
    {
        // The root starts from the master's current dual bound. Its start columns are all added to
        // the programme in one batch by addPendingColumns.
        std::unique_ptr<AbaSub> root(firstSub());
        root->bound_ = dualBound_;
        for (const int index : startVars_) root->activate(index);
        root->addPendingColumns();
        open.push_back(std::move(root));
    }
    // The bounds of the nodes set aside undecided.
    std::vector<double> undecided;
    // The open list is used as a stack, so the search goes depth first.
    while (!open.empty()) {
        std::unique_ptr<AbaSub> node = std::move(open.back());
        open.pop_back();
        // A number is given when the node is popped, so pruned nodes are counted too.
        node->id_ = ++nSub_;
        // A son inherits its father's bound. It is dropped unsolved when that bound cannot beat
        // the incumbent found since.
        if (canFathom(node->bound_)) {
            node->release();
            done.push_back(std::move(node));
            continue;
        }
        std::vector<std::unique_ptr<AbaSub>> sons;
        // The clock is checked before the node is solved, so no programme is started after the
        // limit has passed.
        const NodeEnd end = timeUp() ? NodeEnd::TimeUp : process(*node, sons);
        if (end == NodeEnd::TimeUp) {
            // The interrupted node is still unexplored, so its bound joins the open and undecided
            // bounds in the final dual bound.
            std::vector<double> live{node->bound_};
            for (const auto& n : open) live.push_back(n->bound_);
            live.insert(live.end(), undecided.begin(), undecided.end());
            updateDualBound(live);
            return timeUpStatus();
        }
        if (end == NodeEnd::Failed) {
            // Whatever it holds is bounded by its father's bound; the rest of
            // the tree may still settle the search.
            undecided.push_back(node->bound_);
            ++nUndecided_;
        }
        // The sons are pushed in reverse, so the first son in the list is popped next.
        for (auto it = sons.rbegin(); it != sons.rend(); ++it) open.push_back(std::move(*it));
        node->release();
        done.push_back(std::move(node));
        // After a node ends, its own bound is left out, because its sons carry it or it was
        // settled.
        std::vector<double> live;
        for (const auto& n : open) live.push_back(n->bound_);
        live.insert(live.end(), undecided.begin(), undecided.end());
        updateDualBound(live);
        // The search stops only while work remains; an empty stack goes on to the final verdict
        // below.
        if (timeUp() && !open.empty()) return timeUpStatus();
    }
    // A node set aside whose bound the best solution meets hides nothing.
    const auto settled = [this](double bound) { return canFathom(bound); };
    // Only when some undecided node could still beat the incumbent does the search end Undecided.
    if (!std::all_of(undecided.begin(), undecided.end(), settled)) {
        if (!primalBoundAvailable()) return Status::Error;
        // The best solution stands; the open bound says how far from proven.
        dualBound_ = maximize() ? std::max(primalBound_, *std::max_element(undecided.begin(), undecided.end()))
                                : std::min(primalBound_, *std::min_element(undecided.begin(), undecided.end()));
        return Status::Undecided;
    }
    // Without a solution, infeasibility is proved only when no node was set aside; otherwise
    // nothing can be concluded.
    if (!primalBoundAvailable()) return undecided.empty() ? Status::Infeasible : Status::Error;
    dualBound_ = primalBound_;
    return Status::Optimal;
}

// A node whose first attempt Failed gets exactly one more attempt. Strictly restores the usual
// tolerances when it leaves scope.
AbaMaster::NodeEnd AbaMaster::process(AbaSub& node, std::vector<std::unique_ptr<AbaSub>>& sons) {
    const NodeEnd end = processOnce(node, sons);
    if (end != NodeEnd::Failed || timeUp()) return end;
    // The solver's tolerances let a row of large coefficients (an earlier
    // criterion's weights) pass at points that miss it by more than its
    // exact check allows: under strict tolerances the node may be decided.
    out("Node " + std::to_string(node.id_) + " is solved again under strict tolerances");
    const AbaLp::Strictly strictly(*lp_);
    // The second attempt must start with no sons, so its list reflects that attempt alone.
    sons.clear();
    return processOnce(node, sons);
}

// The loop below solves, settles infeasibility and prices, and repeats while columns are added.
// After it, the node is bounded and then fathomed or branched.
AbaMaster::NodeEnd AbaMaster::processOnce(AbaSub& node, std::vector<std::unique_ptr<AbaSub>>& sons) {
    // The count of changed bounds steers chooseLpMethod: bound changes alone favour the dual
    // simplex.
    int nBoundChanges = node.applyBounds();
    int nAdded = 0;
    for (;;) {
        auto outcome = static_cast<AbaLp::Outcome>(solveLp(node.chooseLpMethod(nAdded, nBoundChanges)));
        nAdded = 0;
        nBoundChanges = 0;
        std::vector<double> ray;
        // The attempt loop allows at most one fresh dual solve after an infeasible verdict that
        // has no ray.
        for (int attempt = 1;; ++attempt) {
            // A solve cut short is neither an optimum nor a bound.
            if (outcome == AbaLp::Outcome::TimeUp) return NodeEnd::TimeUp;
            if (outcome == AbaLp::Outcome::Failed) {
                out("The linear programme of node " + std::to_string(node.id_) + " could not be solved");
                return NodeEnd::Failed;
            }
            if (outcome == AbaLp::Outcome::Optimal) break;
            const AbaLp::RayOutcome proof = lp_->farkasRay(ray, timeEnd());
            if (proof == AbaLp::RayOutcome::TimeUp) return NodeEnd::TimeUp;
            if (proof == AbaLp::RayOutcome::Found) break;
            if (attempt == 2) {
                out("No proof of infeasibility for node " + std::to_string(node.id_));
                return NodeEnd::Failed;
            }
            // Infeasible by the solver's tolerances but not by a proof: the
            // programme solved afresh by the dual simplex settles it.
            outcome = static_cast<AbaLp::Outcome>(solveLp(AbaLpMethod::Dual, true));
        }
        // readSolution fills y_ with the programme's duals. For an infeasible node these are then
        // replaced by the ray, which initMakeFeas and pricing read.
        node.infeasible_ = outcome == AbaLp::Outcome::Infeasible;
        node.readSolution();
        if (node.infeasible_) node.y_ = std::move(ray);
        if (timeUp()) return NodeEnd::TimeUp;

        if (node.infeasible_) {
            std::vector<int> rows;
            // The rows with a non-zero multiplier are the ones the proof rests on.
            for (std::size_t i = 0; i < node.y_.size(); ++i) {
                if (node.y_[i] != 0.0) rows.push_back(static_cast<int>(i));
            }
            AbaBuffer<AbaVariable> newVars(node.freeVarRoom());
            const int answer = node.initMakeFeas(rows, newVars);
            ++nPricing_;
            if (timeUp()) return NodeEnd::TimeUp;
            // An answer of 0 offers columns. The node is solved again only if at least one of them
            // is new to the node; otherwise it stays infeasible.
            if (answer == 0) {
                nAdded = node.addVars(newVars);
                if (nAdded > 0) continue;
            }
            if (outLevel_ != OutLevel::Silent) out("Node " + std::to_string(node.id_) + " is infeasible");
            return NodeEnd::Fathomed;
        }

        // This records the incumbent when the solution is integral.
        node.feasible();
        const int before = node.nVar();
        // nPricing_ counts every pass, even when the pricing frequency switches pricing off. A new
        // solve follows only if the number of active columns grew.
        const int priced = pricingFreq_ > 0 ? node.pricing() : 0;
        ++nPricing_;
        if (timeUp()) return NodeEnd::TimeUp;
        if (priced > 0 && node.nVar() > before) {
            nAdded = node.nVar() - before;
            continue;
        }
        break;
    }

    // The programme has converged: its value bounds the subtree.
    const double bound = roundBound(node.lpValue_);
    // Rounding may tighten the inherited bound but never loosens it.
    if (maximize() ? bound < node.bound_ : bound > node.bound_) node.bound_ = bound;
    // Only the root's bound speaks for the whole tree directly.
    if (!node.father_) {
        updateDualBound({node.bound_});
    }
    if (printLp_) out(lp_->text());
    if (outLevel_ != OutLevel::Silent) {
        std::ostringstream text;
        text.precision(15);
        text << "Node " << node.id_ << " (level " << node.level_ << "): LP value " << node.lpValue_ << ", bound "
             << node.bound_ << ", " << node.nVar() << " active columns; primal bound " << primalBound_
             << ", dual bound " << dualBound_;
        out(text.str());
    }
    if (canFathom(node.bound_)) return NodeEnd::Fathomed;

    std::vector<AbaBranchRule> rules;
    // A return of 1 from generateBranchRules means the node needs no branching. An empty list with
    // any other return counts as failure.
    if (node.generateBranchRules(rules) == 1) return NodeEnd::Fathomed;
    if (rules.empty()) {
        out("No branching rule for node " + std::to_string(node.id_));
        return NodeEnd::Failed;
    }
    // Each son is owned before the list grows to hold it.
    for (const AbaBranchRule& rule : rules) sons.push_back(std::unique_ptr<AbaSub>(node.generateSon(rule)));
    return NodeEnd::Branched;
}
