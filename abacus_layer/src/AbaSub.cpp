/*
 * Models one node of the search. It holds the pool indices of its active columns, a flag per pool
 * index, its fixings, and the solution read back from the shared programme. Columns go through the
 * master's pool and programme: activating a column that is not yet in the programme queues it, and
 * addPendingColumns appends the queued columns in one batch and records their programme indices in
 * the pool. applyBounds maps the node's state onto the programme: inactive columns get [0, 0] and
 * fixed ones their fixed value. The pricing hooks add no columns by default, and branching picks a
 * fractional binary column, optionally by strong branching.
 */
#include "AbaSub.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "AbaConstraint.h"
#include "AbaLp.h"
#include "AbaMaster.h"
#include "AbaVarPool.h"
#include "AbaVariable.h"
#include "CoinWarmStart.hpp"
#include "coin/ValueTolerances.h"
#include "OsiClpSolverInterface.hpp"

// The root starts from the master's dual bound and has no fixings.
AbaSub::AbaSub(AbaMaster* master, double /*conRes*/, double varRes, double /*nnzRes*/, bool relativeRes)
    : master_(master), varRes_(varRes), relativeRes_(relativeRes), bound_(master->dualBound()) {}

// A son copies its father's active set and fixings and adds the one fixing of the rule. The fixed
// column must be active at the father.
AbaSub::AbaSub(AbaMaster* master, AbaSub* father, const AbaBranchRule& rule)
    : master_(master),
      father_(father),
      level_(father->level_ + 1),
      varRes_(father->varRes_),
      relativeRes_(father->relativeRes_),
      bound_(father->bound_),
      active_(father->active_),
      activeFlag_(father->activeFlag_),
      fixed_(father->fixed_) {
    const int index = master_->pool_->indexOf(rule.variable());
    if (index < 0 || !father->isActive(index)) {
        throw std::logic_error("AbaSub: a branching rule must fix a column active at the father");
    }
    if (rule.value() != 0.0 && rule.value() != 1.0) {
        throw std::logic_error("AbaSub: a branching rule fixes a column to 0 or to 1");
    }
    fixed_[index] = rule.value();
}

AbaSub::~AbaSub() = default;

int AbaSub::nCon() const { return static_cast<int>(master_->rowPtrs_.size()); }

AbaVariable* AbaSub::variable(int i) const { return master_->pool_->variable(active_[static_cast<std::size_t>(i)]); }

AbaConstraint* AbaSub::constraint(int i) const { return master_->rowPtrs_[static_cast<std::size_t>(i)]; }

// An index beyond the flag vector is inactive; the flags grow only when columns are activated.
bool AbaSub::isActive(int poolIndex) const {
    return poolIndex < static_cast<int>(activeFlag_.size()) && activeFlag_[static_cast<std::size_t>(poolIndex)];
}

// The flag vector at least doubles when it grows, so activating many columns costs amortised
// constant time. A column already in the programme gets its own bounds back in place of [0, 0].
void AbaSub::activate(int poolIndex) {
    if (static_cast<int>(activeFlag_.size()) <= poolIndex) {
        activeFlag_.resize(std::max<std::size_t>(static_cast<std::size_t>(poolIndex) + 1, activeFlag_.size() * 2), 0);
    }
    activeFlag_[static_cast<std::size_t>(poolIndex)] = 1;
    active_.push_back(poolIndex);
    const AbaVarPool& pool = *master_->pool_;
    const int lpIndex = pool.lpIndex(poolIndex);
    if (lpIndex < 0) {
        pending_.push_back(poolIndex);
    } else {
        const AbaVariable* var = pool.variable(poolIndex);
        master_->lp_->setBounds(lpIndex, var->lBound(), var->uBound());
    }
}

// The matrix is built column-wise: two pending columns with 3 and 2 non-zeros give starts {0, 3,
// 5}. The new programme indices run consecutively from first.
void AbaSub::addPendingColumns() {
    if (pending_.empty()) return;
    AbaVarPool& pool = *master_->pool_;
    std::vector<int> starts{0};
    std::vector<int> rows;
    std::vector<double> values, obj, lower, upper;
    for (const int index : pending_) {
        const AbaColumn& column = pool.column(index);
        const AbaVariable* var = pool.variable(index);
        rows.insert(rows.end(), column.index.begin(), column.index.end());
        values.insert(values.end(), column.value.begin(), column.value.end());
        starts.push_back(static_cast<int>(rows.size()));
        obj.push_back(var->obj());
        lower.push_back(var->lBound());
        upper.push_back(var->uBound());
    }
    const int first = master_->lp_->addColumns(starts, rows, values, obj, lower, upper);
    for (std::size_t k = 0; k < pending_.size(); ++k) pool.setLpIndex(pending_[k], first + static_cast<int>(k));
    pending_.clear();
}

// Every pool column in the programme is visited, not only the active ones, because columns active
// elsewhere must be closed to [0, 0] here. The count of changed bounds guides the choice of LP
// method.
int AbaSub::applyBounds() {
    const AbaVarPool& pool = *master_->pool_;
    AbaLp& lp = *master_->lp_;
    int changes = 0;
    for (int p = 0; p < pool.number(); ++p) {
        const int j = pool.lpIndex(p);
        if (j < 0) continue;
        double lower = 0.0, upper = 0.0;
        if (isActive(p)) {
            const auto fixed = fixed_.find(p);
            if (fixed != fixed_.end()) {
                lower = upper = fixed->second;
            } else {
                lower = pool.variable(p)->lBound();
                upper = pool.variable(p)->uBound();
            }
        }
        if (lp.setBounds(j, lower, upper)) ++changes;
    }
    return changes;
}

// x_ follows the order of active_, while y_ holds one dual per row.
void AbaSub::readSolution() {
    const AbaLp& lp = *master_->lp_;
    const AbaVarPool& pool = *master_->pool_;
    const double* x = lp.x();
    x_.resize(active_.size());
    for (std::size_t i = 0; i < active_.size(); ++i) x_[i] = x[pool.lpIndex(active_[i])];
    y_.assign(lp.y(), lp.y() + lp.numRows());
    lpValue_ = lp.value();
}

// Swapping with empty containers frees their memory; the sons have already copied what they need.
void AbaSub::release() {
    std::vector<int>().swap(active_);
    std::vector<char>().swap(activeFlag_);
    std::unordered_map<int, double>().swap(fixed_);
    std::vector<double>().swap(x_);
    std::vector<double>().swap(y_);
}

// Continuous columns are skipped; any other column must lie within the tolerance of an integer.
bool AbaSub::integerFeasible() const {
    const double tolerance = integerTolerance();
    for (std::size_t i = 0; i < active_.size(); ++i) {
        const AbaVariable* var = master_->pool_->variable(active_[i]);
        if (var->varType() == AbaVarType::Continuous) continue;
        if (std::fabs(x_[i] - std::round(x_[i])) > tolerance) return false;
    }
    return true;
}

// The reduced cost is c - y'a: with c = 5, y = (2, 1) and a = (1, 3), it is 5 - 2 - 3 = 0.
double AbaSub::redCost(const AbaVariable& var) const {
    // Pricing asks this of millions of columns: the scratch column is kept.
    var.nonZeros(master_->rowPtrs_, scratchIndex_, scratchValue_);
    double rc = var.obj();
    for (std::size_t k = 0; k < scratchIndex_.size(); ++k) {
        rc -= y_[static_cast<std::size_t>(scratchIndex_[k])] * scratchValue_[k];
    }
    return rc;
}

double AbaSub::activeRedCost(int i) const {
    const int index = active_[static_cast<std::size_t>(i)];
    const AbaColumn& column = master_->pool_->column(index);
    double rc = master_->pool_->variable(index)->obj();
    for (std::size_t k = 0; k < column.index.size(); ++k) {
        rc -= y_[static_cast<std::size_t>(column.index[k])] * column.value[k];
    }
    return rc;
}

// The column is looked up by address first, and otherwise by its content, so an equal column built
// anew is recognised.
int AbaSub::poolIndexOf(const AbaVariable& var) const {
    const int own = master_->pool_->indexOf(&var);
    if (own >= 0) return own;
    AbaColumn column;
    var.nonZeros(master_->rowPtrs_, column.index, column.value);
    return master_->pool_->find(var, column);
}

bool AbaSub::isActive(const AbaVariable& var) const {
    const int index = poolIndexOf(var);
    return index >= 0 && isActive(index);
}

bool AbaSub::fixedToZero(const AbaVariable& var) const {
    // The early return spares building a column when the node has no fixings.
    if (fixed_.empty()) return false;
    const int index = poolIndexOf(var);
    if (index < 0) return false;
    const auto it = fixed_.find(index);
    return it != fixed_.end() && it->second == 0.0;
}

std::vector<const AbaVariable*> AbaSub::fixedVariables(double value) const {
    std::vector<const AbaVariable*> vars;
    for (const auto& [index, fixedValue] : fixed_) {
        if (fixedValue == value) vars.push_back(master_->pool_->variable(index));
    }
    return vars;
}

// The pool merges duplicates, and grain_ learns the objective only of columns new to the pool. A
// column that is already active is skipped.
int AbaSub::addVars(AbaBuffer<AbaVariable>& vars) {
    AbaVarPool& pool = *master_->pool_;
    int added = 0;
    for (auto& var : vars.release()) {
        AbaColumn column;
        var->nonZeros(master_->rowPtrs_, column.index, column.value);
        const double obj = var->obj();
        const auto [index, isNew] = pool.insert(std::move(var), std::move(column));
        if (isNew) master_->grain_.Add(obj);
        if (isActive(index)) continue;
        // A column fixed to 0 is active at this node, so it never gets here;
        // the check keeps a branch safe whatever a pricer offers.
        const auto fixed = fixed_.find(index);
        if (fixed != fixed_.end() && fixed->second == 0.0) continue;
        activate(index);
        ++added;
    }
    addPendingColumns();
    return added;
}

// Every inactive, unfixed pool column is priced against the node's duals; a column is taken when
// its reduced cost improves the objective beyond the threshold. The chosen columns are activated
// only after the scan.
int AbaSub::variablePoolSeparation(int /*ranking*/, double minViolation) {
    if (infeasible_) return 0;
    const AbaVarPool& pool = *master_->pool_;
    const bool max = master_->maximize();
    std::vector<int> chosen;
    for (int p = 0; p < pool.number(); ++p) {
        if (isActive(p) || fixed_.count(p)) continue;
        const AbaColumn& column = pool.column(p);
        double rc = pool.variable(p)->obj();
        for (std::size_t k = 0; k < column.index.size(); ++k) {
            rc -= y_[static_cast<std::size_t>(column.index[k])] * column.value[k];
        }
        // The least violation, or the round-off of a column of large terms.
        const double least = std::max(minViolation, ReducedCostSlack(pool.variable(p)->obj()));
        if (max ? rc > least : rc < -least) chosen.push_back(p);
    }
    for (const int p : chosen) activate(p);
    addPendingColumns();
    return static_cast<int>(chosen.size());
}

// A relative reserve is a percentage of the active columns: 10 with 500 active columns gives 50,
// which is raised to the floor of 100.
int AbaSub::freeVarRoom() const {
    const double room = relativeRes_ ? varRes_ / 100.0 * static_cast<double>(active_.size()) : varRes_;
    return std::max(100, static_cast<int>(room));
}

bool AbaSub::feasible() {
    if (!integerFeasible()) return false;
    if (master_->betterPrimal(lpValue_)) master_->primalBound(lpValue_);
    return true;
}

// By default no columns are priced, so the loop in processOnce stops.
int AbaSub::pricing() { return 0; }

// By default the answer is 1, so an infeasible node is fathomed without new columns.
int AbaSub::initMakeFeas(const std::vector<int>& /*infeasibleRows*/, AbaBuffer<AbaVariable>& /*newVars*/) { return 1; }

// When only bounds changed, the last basis stays dual feasible; new columns keep it primal
// feasible instead.
AbaLpMethod AbaSub::chooseLpMethod(int nVarAdded, int nBoundChanges) {
    return nBoundChanges > 0 && nVarAdded == 0 ? AbaLpMethod::Dual : AbaLpMethod::Primal;
}

int AbaSub::generateBranchRules(std::vector<AbaBranchRule>& rules) {
    // CloseHalf: the binary columns whose values are nearest 0.5.
    const double tolerance = integerTolerance();
    std::vector<std::pair<double, int>> candidates;
    const auto collect = [this, &candidates](double off) {
        for (std::size_t i = 0; i < active_.size(); ++i) {
            const AbaVariable* var = master_->pool_->variable(active_[i]);
            if (!var->binary() || fixed_.count(active_[i])) continue;
            const double x = x_[i];
            if (x > off && x < 1.0 - off) candidates.emplace_back(std::fabs(x - 0.5), static_cast<int>(i));
        }
    };
    collect(tolerance);
    // Within tolerance of integral, yet refused: a fraction far below the
    // tolerance still moves a row of large coefficients.
    if (candidates.empty()) collect(0.0);
    // When no candidate is found, 0 and an empty list make the master report failure.
    if (candidates.empty()) return 0;
    // Candidates are ordered by distance from 0.5; the stable sort keeps the active order among
    // ties.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::size_t n =
        std::min<std::size_t>(candidates.size(), static_cast<std::size_t>(master_->nBranchingVariableCandidates()));
    int chosen = candidates.front().second;
    if (n > 1) {
        std::vector<int> list;
        for (std::size_t k = 0; k < n; ++k) list.push_back(candidates[k].second);
        chosen = strongBranching(list);
    }
    const AbaVariable* var = variable(chosen);
    // The son fixing the column to 1 comes first, so the master explores it first.
    rules.emplace_back(var, 1.0);
    rules.emplace_back(var, 0.0);
    return 0;
}

int AbaSub::strongBranching(const std::vector<int>& candidates) {
    // Each candidate is judged by the programme values of both sons, solved
    // without pricing; the one whose better son is worst moves the bound most.
    AbaLp& lp = *master_->lp_;
    const bool max = master_->maximize();
    const double worst = max ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // The node's basis is restored after every trial, so each son starts from the node's optimum
    // rather than from another trial's basis.
    std::unique_ptr<CoinWarmStart> basis(lp.solver().getWarmStart());
    int best = candidates.front();
    double bestHigh = 0.0, bestLow = 0.0;
    bool first = true;
    for (const int i : candidates) {
        const int j = master_->pool_->lpIndex(active_[static_cast<std::size_t>(i)]);
        const double lower = lp.lower(j), upper = lp.upper(j);
        double values[2];
        bool timeUp = false;
        for (int side = 0; side < 2 && !timeUp; ++side) {
            const double v = side == 0 ? 1.0 : 0.0;
            lp.setBounds(j, v, v);
            const auto outcome = static_cast<AbaLp::Outcome>(master_->solveLp(AbaLpMethod::Dual));
            // An infeasible or failed son counts as the worst value, which makes a candidate with
            // such a son look strong.
            values[side] = outcome == AbaLp::Outcome::Optimal ? lp.value() : worst;
            timeUp = outcome == AbaLp::Outcome::TimeUp;
            lp.setBounds(j, lower, upper);
            lp.solver().setWarmStart(basis.get());
        }
        // A son cut short says nothing of the candidate: the best so far
        // stands and the search ends on the clock.
        if (timeUp) break;
        const double high = max ? std::max(values[0], values[1]) : std::min(values[0], values[1]);
        const double low = max ? std::min(values[0], values[1]) : std::max(values[0], values[1]);
        // For example, when maximising, candidate A with sons 8 and 5 beats candidate B with sons
        // 9 and 3, because A's better son (8) is lower than B's (9).
        const bool better = max ? (high < bestHigh || (high == bestHigh && low < bestLow))
                                : (high > bestHigh || (high == bestHigh && low > bestLow));
        if (first || better) {
            best = i;
            bestHigh = high;
            bestLow = low;
            first = false;
        }
        // The clock is checked between candidates, so a long list does not outlast the time limit.
        if (master_->timeUp()) break;
    }
    return best;
}
