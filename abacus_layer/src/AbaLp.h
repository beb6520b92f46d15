#ifndef ABA_LP_H
#define ABA_LP_H

#include <memory>
#include <string>
#include <vector>

#include "AbaTypes.h"
#include "coin/Deadline.h"

class OsiClpSolverInterface;

// The one linear programme of a search tree, solved by Clp.  It holds every
// row and every column ever activated; a column that is not active at the
// node being solved has bounds [0, 0], so switching nodes or branching only
// changes bounds and every solve starts from the previous basis.
class AbaLp {
public:
    // TimeUp: the time given ran out first (or none was left); the
    // programme's values then prove nothing, neither optimum nor bound.
    enum class Outcome { Optimal, Infeasible, Failed, TimeUp };
    // How a search for a proof of infeasibility ended.
    enum class RayOutcome { Found, NotFound, TimeUp };

    // Strict tolerances while it lives: a row or bound holds only within a
    // thousandth of the solver's usual primal tolerance.
    class Strictly {
    public:
        explicit Strictly(AbaLp& lp);
        ~Strictly();
        Strictly(const Strictly&) = delete;
        Strictly& operator=(const Strictly&) = delete;

    private:
        AbaLp& lp_;
    };

    explicit AbaLp(AbaOptSense sense);
    ~AbaLp();
    AbaLp(const AbaLp&) = delete;
    AbaLp& operator=(const AbaLp&) = delete;

    // Rows lower <= a'x <= upper; called once, before any column.
    void setRows(const std::vector<double>& lower, const std::vector<double>& upper);
    // Appends columns (starts has one entry more than obj); answers the index
    // of the first.
    int addColumns(const std::vector<int>& starts, const std::vector<int>& rows, const std::vector<double>& values,
                   const std::vector<double>& obj, const std::vector<double>& lower, const std::vector<double>& upper);
    // Sets the bounds of column j; answers whether they changed.
    bool setBounds(int j, double lower, double upper);
    double lower(int j) const;
    double upper(int j) const;

    // deadline: when the solve must stop (none by default); once it has
    // passed nothing is solved.  afresh: from scratch rather than from the
    // last basis.
    Outcome solve(AbaLpMethod method, Deadline deadline = Deadline(), bool afresh = false);
    double value() const;
    const double* x() const;
    const double* y() const;
    int numRows() const;
    int numCols() const;
    long iterations() const { return iterations_; }

    // After an Infeasible solve: the duals of the phase-1 programme (the same
    // columns and bounds, objective 0, one artificial per row side, maximise
    // minus their sum).  They prove infeasibility: r >= 0 on <= rows, r <= 0
    // on >= rows, and r'Ax > r'b for every x within the bounds.  NotFound
    // when the phase-1 programme gave no such proof; the deadline as for
    // solve().
    RayOutcome farkasRay(std::vector<double>& ray, Deadline deadline = Deadline());

    // The programme as text (objective, rows, bounds) for the log.
    std::string text() const;

    OsiClpSolverInterface& solver() { return *solver_; }

private:
    // Drops the multipliers of the wrong sign, then checks the proof.
    bool checkRay(std::vector<double>& ray) const;
    // The primal tolerance of a solver of this programme, strict or usual.
    void applyTolerance(OsiClpSolverInterface& solver) const;
    // Throws std::logic_error once a change was cut short.
    void checkEven() const;

    std::unique_ptr<OsiClpSolverInterface> solver_;
    // A change of the programme's size was cut short (out of memory).  Osi
    // resizes Clp's model before it extends the matrix, so the two may be of
    // unequal sizes, which Osi's destructor asserts against: such a
    // programme is used no more and is ended without that check.
    bool uneven_ = false;
    bool strict_ = false;
    bool solved_ = false;
    long iterations_ = 0;
};

#endif
