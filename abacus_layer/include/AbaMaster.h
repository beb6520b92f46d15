#ifndef ABA_MASTER_H
#define ABA_MASTER_H

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AbaBuffer.h"
#include "AbaTypes.h"
#include "coin/Deadline.h"
#include "coin/ValueGrain.h"
#include "coin/ValueTolerances.h"

class AbaConstraint;
class AbaLp;
class AbaSub;
class AbaVarPool;
class AbaVariable;

// The master of a branch-and-price search over Clp.  A problem derives from
// it, gives the start rows and columns in initializeOptimization()
// (initializePools) and the root node in firstSub(), and calls optimize().
//
// The search: the root, then depth-first through the sons every branching
// makes.  Each node's linear programme holds every row and the node's active
// columns with the fixings of every branch above it; it is re-solved from the
// previous basis after every change.  A node whose programme is infeasible
// asks its initMakeFeas() for columns (Farkas pricing); an optimal one asks
// feasible() and then pricing() until no column comes back.  The converged
// value bounds the node: it fathoms the node when it cannot beat the best
// known solution, otherwise generateBranchRules() decides.
class AbaMaster {
public:
    enum class Status {
        Unprocessed,  // optimize() not called yet
        Optimal,      // every node processed: the primal bound is the optimum
        Infeasible,   // every node processed and no solution exists
        MaxCowTime,   // the wall-clock limit passed; bounds hold the best known
        TimeLimit,    // the deadline passed (sooner than or with the wall-clock
                      // limit); bounds hold the best known
        Undecided,    // every other node processed, but some could not be
                      // decided (their programme could not be solved, or
                      // shown infeasible, or branched on) and may hold a
                      // better solution than the best known; bounds hold
                      // the best known
        Error         // as Undecided, with no solution known
    };
    enum class VarElimMode { None };
    enum class EnumStrat { DepthFirst };
    enum class BranchingStrat { CloseHalf };
    // The solver of the node programmes: Cplex is accepted and Clp is used.
    enum class LpSolver { Clp, Cplex };
    enum class OutLevel { Silent, Statistics, Subproblem, LinearProgram, Full };

    // cutting must be false (rows are never separated); eps is the
    // framework's tolerance, machineEps the one for zero (both settings of
    // coin/ValueTolerances.h), infinity the value standing for no bound.
    AbaMaster(const std::string& problemName, bool cutting, bool pricing, AbaOptSense sense, double eps = kAbacusEps,
              double machineEps = kAbacusMachineEps, double infinity = 1e30, bool readParamFromFile = false);
    virtual ~AbaMaster();
    AbaMaster(const AbaMaster&) = delete;
    AbaMaster& operator=(const AbaMaster&) = delete;

    // Runs the search: initializeParameters(), initializeOptimization(), the
    // root from firstSub(), then the node loop.
    Status optimize();
    Status status() const { return status_; }
    static const char* statusText(Status status);

    // Bounds of the optimum.  For a maximisation the primal bound starts at
    // minus infinity and the dual bound at plus infinity.
    double primalBound() const { return primalBound_; }
    void primalBound(double x) { primalBound_ = x; }
    double dualBound() const { return dualBound_; }
    void dualBound(double x) { dualBound_ = x; }
    bool betterPrimal(double x) const;
    bool betterDual(double x) const;
    bool primalBoundAvailable() const;
    bool dualBoundAvailable() const;
    // The slack within which a bound meets a solution's value of an
    // objective that is not integral (ValueSlack): kValues, or less than half
    // the grain of the objective's coefficients met (every column's, and
    // those noted with noteValue) where that is finer, never less than the
    // value's round-off (kValueRoundOff).
    double valueSlack(double value) const { return ValueSlack(value, grain_.Grain()); }
    double valueGrain() const { return grain_.Grain(); }
    // A coefficient of the objective that a solution may hold beyond the
    // columns given to the framework (a solution found elsewhere).
    void noteValue(double value) { grain_.Add(value); }
    // 100 |dual - primal| / |primal|; 0 when the bounds are equal, infinity()
    // when either is missing or the primal bound is 0 and the dual is not.
    double guarantee() const;

    // Hands the start rows and columns to the framework (it owns them from
    // here); the reserves are hints.  Call it from initializeOptimization().
    void initializePools(AbaBuffer<AbaConstraint>& constraints, AbaBuffer<AbaVariable>& variables, int varReserve,
                         int conReserve, bool dynamicCutPool = false);

    // Parameters (set them in initializeParameters() or before optimize()).
    void pricingFreq(int frequency);
    void varElimMode(VarElimMode mode);
    // Wall-clock limit "hh:mm:ss"; "00:00:00" is no limit.  A malformed text
    // throws std::invalid_argument.
    void maxCowTime(const std::string& hhmmss);
    // Number of candidates strong branching compares (1: none); at least 1,
    // else std::invalid_argument.
    void nBranchingVariableCandidates(int n);
    void defaultLpSolver(LpSolver solver) { lpSolver_ = solver; }
    void outLevel(OutLevel level) { outLevel_ = level; }
    void printLP(bool on) { printLp_ = on; }
    void enumerationStrategy(EnumStrat strategy) { enumStrat_ = strategy; }
    void branchingStrategy(BranchingStrat strategy) { branchingStrat_ = strategy; }
    // The objective value of every solution is an integer: node bounds are
    // rounded to the next integer towards the worse side.
    void objInteger(bool on) { objInteger_ = on; }
    // A deadline from outside (a run's own time limit), honoured like the
    // wall-clock limit but ending in TimeLimit: once it has passed, the
    // search ends so, whichever limit stopped it.
    void deadline(Deadline when) { deadline_ = when; }
    // Where the framework's text goes when logging or LP printing is on
    // (nothing is written to standard output).  Null: nowhere.
    void logSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

    int pricingFreq() const { return pricingFreq_; }
    VarElimMode varElimMode() const { return varElimMode_; }
    double maxCowTimeSeconds() const { return maxCowSeconds_; }
    int nBranchingVariableCandidates() const { return nCandidates_; }
    LpSolver defaultLpSolver() const { return lpSolver_; }
    OutLevel outLevel() const { return outLevel_; }
    bool printLP() const { return printLp_; }
    EnumStrat enumerationStrategy() const { return enumStrat_; }
    BranchingStrat branchingStrategy() const { return branchingStrat_; }
    bool objInteger() const { return objInteger_; }

    const std::string& problemName() const { return problemName_; }
    AbaOptSense optSense() const { return sense_; }
    bool maximize() const { return sense_ == AbaOptSense::Max; }
    bool pricing() const { return pricing_; }
    double eps() const { return eps_; }
    double machineEps() const { return machineEps_; }
    double infinity() const { return infinity_; }

    // Figures of the last optimize().
    int nSub() const { return nSub_; }
    int nLp() const { return nLp_; }
    int nPricing() const { return nPricing_; }
    // Nodes set aside undecided (see Status::Undecided).
    int nUndecided() const { return nUndecided_; }
    long lpIterations() const;
    double lpSeconds() const { return lpSeconds_; }
    int nVarPool() const;
    // Whether the wall-clock limit or the deadline has passed.
    bool timeUp() const;
    // The earlier of the two, none when there is neither (valid while
    // optimize() runs).  Every solve and search of the framework and of its
    // problem is to be given no more than this: the framework looks at the
    // clock only between them.
    Deadline timeEnd() const { return deadline_.Earlier(cowDeadline_); }
    // Writes text to the log sink when logging is on.
    void out(const std::string& text) const;

protected:
    virtual void initializeParameters() {}
    virtual AbaSub* firstSub() = 0;
    virtual void initializeOptimization() {}

private:
    friend class AbaSub;

    enum class NodeEnd { Fathomed, Branched, TimeUp, Failed };
    Status run();
    // Processes the node, once more under strict tolerances when it could
    // not be decided.
    NodeEnd process(AbaSub& node, std::vector<std::unique_ptr<AbaSub>>& sons);
    NodeEnd processOnce(AbaSub& node, std::vector<std::unique_ptr<AbaSub>>& sons);
    void buildLp();
    double roundBound(double value) const;
    bool canFathom(double bound) const;
    void updateDualBound(const std::vector<double>& liveBounds);
    // MaxCowTime or TimeLimit, by which limit has passed.
    Status timeUpStatus() const;
    // An AbaLp::Outcome; afresh: from scratch, not from the last basis.
    int solveLp(AbaLpMethod method, bool afresh = false);

    std::string problemName_;
    bool pricing_;
    AbaOptSense sense_;
    double eps_;
    double machineEps_;
    double infinity_;

    double primalBound_;
    double dualBound_;
    Status status_ = Status::Unprocessed;

    int pricingFreq_ = 1;
    VarElimMode varElimMode_ = VarElimMode::None;
    double maxCowSeconds_ = 0.0;
    int nCandidates_ = 1;
    LpSolver lpSolver_ = LpSolver::Clp;
    OutLevel outLevel_ = OutLevel::Silent;
    bool printLp_ = false;
    EnumStrat enumStrat_ = EnumStrat::DepthFirst;
    BranchingStrat branchingStrat_ = BranchingStrat::CloseHalf;
    bool objInteger_ = false;
    Deadline deadline_;
    Deadline cowDeadline_;
    std::function<void(const std::string&)> sink_;

    std::unique_ptr<AbaVarPool> pool_;
    std::unique_ptr<AbaLp> lp_;
    std::vector<std::unique_ptr<AbaConstraint>> rows_;
    std::vector<AbaConstraint*> rowPtrs_;
    std::vector<int> startVars_;
    bool poolsInitialized_ = false;
    int nSub_ = 0;
    int nLp_ = 0;
    int nPricing_ = 0;
    int nUndecided_ = 0;
    double lpSeconds_ = 0.0;
    ValueGrain grain_;
};

#endif
