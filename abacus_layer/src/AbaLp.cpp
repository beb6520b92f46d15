#include "AbaLp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "ClpSimplex.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"
#include "coin/CoinQuiet.h"
#include "coin/CoinStatus.h"
#include "coin/CoinTimeLimit.h"
#include "coin/ValueTolerances.h"

namespace {

void silenceKeepingTheBasis(OsiClpSolverInterface& solver) {
    CoinQuiet::Silence(solver);
    // Presolve would lose the basis between solves.
    solver.setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
    solver.setHintParam(OsiDoPresolveInResolve, false, OsiHintDo);
}

// Ends a programme that a change cut short may have left uneven: the Clp
// model is taken from the interface and each is deleted apart, so that the
// interface's destructor does not check the one against the other.
void discardUneven(std::unique_ptr<OsiClpSolverInterface>& solver) {
    if (!solver) return;
    const std::unique_ptr<ClpSimplex> model(solver->getModelPtr());
    solver->releaseClp();
    solver.reset();
}

// The terms of some sums in floating point: their size, and the most by
// which rounding can have moved the sums (each addition errs by at most
// half a unit in the last place of a partial sum, which is at most the
// size of all terms).
class RoundOff {
public:
    double add(double term) {
        size_ += std::fabs(term);
        ++count_;
        return term;
    }
    double size() const { return size_; }
    double bound() const { return 2.0 * count_ * std::numeric_limits<double>::epsilon() * size_; }

private:
    double size_ = 0.0;
    double count_ = 0.0;
};

}  // namespace

AbaLp::Strictly::Strictly(AbaLp& lp) : lp_(lp) {
    lp_.strict_ = true;
    lp_.applyTolerance(*lp_.solver_);
}

AbaLp::Strictly::~Strictly() {
    lp_.strict_ = false;
    lp_.applyTolerance(*lp_.solver_);
}

void AbaLp::applyTolerance(OsiClpSolverInterface& solver) const {
    solver.setDblParam(OsiPrimalTolerance, strict_ ? kStrictPrimalFeasibility : kPrimalFeasibility);
}

AbaLp::AbaLp(AbaOptSense sense) : solver_(std::make_unique<OsiClpSolverInterface>()) {
    silenceKeepingTheBasis(*solver_);
    solver_->setObjSense(sense == AbaOptSense::Max ? -1.0 : 1.0);
}

AbaLp::~AbaLp() {
    if (uneven_) discardUneven(solver_);
}

void AbaLp::checkEven() const {
    if (uneven_) throw std::logic_error("AbaLp: a change of the programme was cut short");
}

void AbaLp::setRows(const std::vector<double>& lower, const std::vector<double>& upper) {
    checkEven();
    const int n = static_cast<int>(lower.size());
    CoinPackedMatrix matrix(true, n, 0, 0, nullptr, nullptr, nullptr, nullptr);
    matrix.setDimensions(n, 0);
    const double sense = solver_->getObjSense();
    try {
        solver_->loadProblem(matrix, nullptr, nullptr, nullptr, lower.data(), upper.data());
    } catch (...) {
        uneven_ = true;
        throw;
    }
    solver_->setObjSense(sense);
}

int AbaLp::addColumns(const std::vector<int>& starts, const std::vector<int>& rows, const std::vector<double>& values,
                      const std::vector<double>& obj, const std::vector<double>& lower,
                      const std::vector<double>& upper) {
    checkEven();
    const int first = solver_->getNumCols();
    const int n = static_cast<int>(obj.size());
    if (n == 0) return first;
    try {
        solver_->addCols(n, starts.data(), rows.data(), values.data(), lower.data(), upper.data(), obj.data());
    } catch (...) {
        uneven_ = true;
        throw;
    }
    return first;
}

bool AbaLp::setBounds(int j, double lower, double upper) {
    checkEven();
    if (solver_->getColLower()[j] == lower && solver_->getColUpper()[j] == upper) return false;
    solver_->setColBounds(j, lower, upper);
    return true;
}

double AbaLp::lower(int j) const { return solver_->getColLower()[j]; }
double AbaLp::upper(int j) const { return solver_->getColUpper()[j]; }

AbaLp::Outcome AbaLp::solve(AbaLpMethod method, Deadline deadline, bool afresh) {
    checkEven();
    const CoinTimeLimit limit(deadline);
    const bool dual = method == AbaLpMethod::Dual;
    auto run = [this, &limit](bool useDual, bool fresh) {
        if (limit.Expired()) return Outcome::TimeUp;
        // The time left, or no limit: an earlier one is taken away.
        limit.Bound(*solver_);
        solver_->setHintParam(OsiDoDualInInitial, useDual, OsiHintDo);
        solver_->setHintParam(OsiDoDualInResolve, useDual, OsiHintDo);
        if (fresh) {
            // From the slack basis, whatever an earlier solve left.
            if (solved_) solver_->getModelPtr()->allSlackBasis(true);
            solver_->initialSolve();
        } else {
            solver_->resolve();
        }
        iterations_ += solver_->getIterationCount();
        solved_ = true;
        switch (CoinStatus::Of(*solver_)) {
            case SolveOutcome::Optimal:
                return Outcome::Optimal;
            case SolveOutcome::Infeasible:
                return Outcome::Infeasible;
            case SolveOutcome::Stopped:
                // No iteration limit is set: the clock stopped it.
                return Outcome::TimeUp;
            default:
                return Outcome::Failed;
        }
    };
    Outcome outcome = run(dual, afresh || !solved_);
    if (outcome == Outcome::Failed) {
        // Primal simplex sometimes stops without a proof either way; the
        // dual simplex settles it.
        outcome = run(true, false);
    }
    return outcome;
}

double AbaLp::value() const { return solver_->getObjValue(); }
const double* AbaLp::x() const { return solver_->getColSolution(); }
const double* AbaLp::y() const { return solver_->getRowPrice(); }
int AbaLp::numRows() const { return solver_->getNumRows(); }
int AbaLp::numCols() const { return solver_->getNumCols(); }

AbaLp::RayOutcome AbaLp::farkasRay(std::vector<double>& ray, Deadline deadline) {
    checkEven();
    const CoinTimeLimit limit(deadline);
    if (limit.Expired()) return RayOutcome::TimeUp;
    const int m = solver_->getNumRows();
    const int n = solver_->getNumCols();
    const double* rowLower = solver_->getRowLower();
    const double* rowUpper = solver_->getRowUpper();
    const double inf = solver_->getInfinity();

    auto phase1Owned = std::make_unique<OsiClpSolverInterface>();
    OsiClpSolverInterface& phase1 = *phase1Owned;
    silenceKeepingTheBasis(phase1);
    const CoinPackedMatrix* byCol = solver_->getMatrixByCol();
    std::vector<double> zero(static_cast<std::size_t>(n), 0.0);
    // One artificial per violated side: -1 on a <= side, +1 on a >= side.
    std::vector<int> starts{0};
    std::vector<int> rows;
    std::vector<double> values, obj, lo, up;
    for (int i = 0; i < m; ++i) {
        const bool hasUpper = rowUpper[i] < inf;
        const bool hasLower = rowLower[i] > -inf;
        if (hasUpper) {
            rows.push_back(i);
            values.push_back(-1.0);
            starts.push_back(static_cast<int>(rows.size()));
            obj.push_back(-1.0);
        }
        if (hasLower) {
            rows.push_back(i);
            values.push_back(1.0);
            starts.push_back(static_cast<int>(rows.size()));
            obj.push_back(-1.0);
        }
    }
    lo.assign(obj.size(), 0.0);
    up.assign(obj.size(), inf);
    try {
        phase1.loadProblem(*byCol, solver_->getColLower(), solver_->getColUpper(), zero.data(), rowLower, rowUpper);
        phase1.addCols(static_cast<int>(obj.size()), starts.data(), rows.data(), values.data(), lo.data(), up.data(),
                       obj.data());
    } catch (...) {
        discardUneven(phase1Owned);  // as for the programme itself (uneven_)
        throw;
    }
    phase1.setObjSense(-1.0);
    applyTolerance(phase1);
    phase1.setHintParam(OsiDoDualInInitial, true, OsiHintDo);
    limit.Bound(phase1);
    phase1.initialSolve();
    iterations_ += phase1.getIterationCount();
    const SolveOutcome outcome = CoinStatus::Of(phase1);
    if (outcome == SolveOutcome::Stopped) return RayOutcome::TimeUp;
    if (outcome != SolveOutcome::Optimal) return RayOutcome::NotFound;
    ray.assign(phase1.getRowPrice(), phase1.getRowPrice() + m);
    return checkRay(ray) ? RayOutcome::Found : RayOutcome::NotFound;
}

bool AbaLp::checkRay(std::vector<double>& ray) const {
    const int m = solver_->getNumRows();
    const int n = solver_->getNumCols();
    const double* rowLower = solver_->getRowLower();
    const double* rowUpper = solver_->getRowUpper();
    const double* colLower = solver_->getColLower();
    const double* colUpper = solver_->getColUpper();
    const double inf = solver_->getInfinity();
    // r'b over the side each row's sign refers to.  A multiplier of the
    // wrong sign for its row (round-off of the phase-1 duals) is dropped:
    // the ray without it is checked as it stands.  No multiplier is dropped
    // for being small: a tiny one on a row of large coefficients (an
    // earlier criterion's weights) weighs as much as any other.
    RoundOff sums;
    double rb = 0.0;
    for (int i = 0; i < m; ++i) {
        double& r = ray[static_cast<std::size_t>(i)];
        if ((r > 0.0 && rowUpper[i] >= inf) || (r < 0.0 && rowLower[i] <= -inf)) r = 0.0;
        if (r == 0.0) continue;
        rb += sums.add(r * (r > 0.0 ? rowUpper[i] : rowLower[i]));
    }
    // The least r'Ax over the bounds.
    const CoinPackedMatrix* byCol = solver_->getMatrixByCol();
    const int* start = byCol->getVectorStarts();
    const int* length = byCol->getVectorLengths();
    const int* index = byCol->getIndices();
    const double* element = byCol->getElements();
    double least = 0.0;
    for (int j = 0; j < n; ++j) {
        double d = 0.0;
        for (int k = start[j]; k < start[j] + length[j]; ++k) {
            d += sums.add(ray[static_cast<std::size_t>(index[k])] * element[k]);
        }
        if (d > 0.0) {
            if (colLower[j] <= -inf) return false;
            least += sums.add(d * colLower[j]);
        } else if (d < 0.0) {
            if (colUpper[j] >= inf) return false;
            least += sums.add(d * colUpper[j]);
        }
    }
    // The proof holds when it clears the right-hand side by more than the
    // worst round-off of its sums.
    return sums.size() > 0.0 && least - rb > sums.bound();
}

std::string AbaLp::text() const {
    std::ostringstream out;
    out.precision(15);
    const int m = solver_->getNumRows();
    const int n = solver_->getNumCols();
    const double inf = solver_->getInfinity();
    const double* obj = solver_->getObjCoefficients();
    out << (solver_->getObjSense() < 0 ? "Maximize" : "Minimize") << "\n obj:";
    for (int j = 0; j < n; ++j) {
        if (obj[j] != 0.0) out << (obj[j] < 0 ? " - " : " + ") << std::fabs(obj[j]) << " x" << j;
    }
    out << "\nSubject To\n";
    const CoinPackedMatrix* byRow = solver_->getMatrixByRow();
    const double* rowLower = solver_->getRowLower();
    const double* rowUpper = solver_->getRowUpper();
    for (int i = 0; i < m; ++i) {
        const CoinShallowPackedVector row = byRow->getVector(i);
        out << " r" << i << ":";
        for (int k = 0; k < row.getNumElements(); ++k) {
            const double v = row.getElements()[k];
            out << (v < 0 ? " - " : " + ") << std::fabs(v) << " x" << row.getIndices()[k];
        }
        if (rowLower[i] == rowUpper[i]) {
            out << " = " << rowUpper[i];
        } else if (rowUpper[i] < inf) {
            out << " <= " << rowUpper[i];
            if (rowLower[i] > -inf) out << " (>= " << rowLower[i] << ")";
        } else {
            out << " >= " << rowLower[i];
        }
        out << "\n";
    }
    out << "Bounds\n";
    for (int j = 0; j < n; ++j) {
        out << " " << solver_->getColLower()[j] << " <= x" << j << " <= " << solver_->getColUpper()[j] << "\n";
    }
    out << "End";
    return out.str();
}
