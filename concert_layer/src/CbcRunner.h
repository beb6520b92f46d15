#ifndef CBC_RUNNER_H
#define CBC_RUNNER_H

#include <ostream>
#include <vector>

#include "CoinPackedMatrix.hpp"
#include "ConcertData.h"
#include "coin/CoinTimeLimit.h"
#include "coin/ExactRowSearch.h"
#include "coin/SolveOutcome.h"

class OsiClpSolverInterface;
class OsiSolverInterface;
class StreamMessageHandler;

// Turns a model of the layer into a Cbc problem and solves it.
//
// Rows: the model's rows in the order they were added, each once, ended ones
// left out.  Columns: every live variable of the environment, in the order
// the variables were made, whose column touches the model's objective or
// one of its rows.  The matrix is built column by column in one pass over
// the environment's flat coefficient arrays.
class CbcRunner {
public:
    // out: the log stream, null for silence.  timeLimit: wall-clock seconds,
    // counted from the start of the call; 1e75 or more means none.
    static concert::SolveResult Run(const concert::EnvData& env, const concert::ModelData& model, std::ostream* out,
                                    double timeLimit);

private:
    CbcRunner(const concert::EnvData& env, const concert::ModelData& model, double timeLimit);

    // Rows: the model's, each once, in the order they were added.
    void ExtractRows();
    // The model's objective, unless it was ended.
    void ExtractObjective();
    // Which variables take part, and the matrix size.
    void CountColumns();
    // Fills the column-ordered matrix, handed over without a copy, and the
    // columns' bounds, objective and types.
    void ExtractColumns();
    // Every row times the power of two that brings its largest coefficient
    // into [1, 2): the solvers' absolute tolerances then mean the same
    // share of every row.
    void ScaleRows(const int* indices, double* elements, CoinBigIndex count);
    // The model solved under Clp's given primal tolerance.
    void Solve(StreamMessageHandler& handler, double primalTolerance);
    // A model with integer columns: solved, its rows checked, solved again
    // (RowCheckedSolve).
    void SolveCheckingRows(StreamMessageHandler& handler);
    // The exact search under one fine row of weights of a model of 0/1
    // columns.
    ExactRowSearch::Answer SearchExactly(StreamMessageHandler& handler);
    // One search of the exact search's programmes (their maximising form),
    // with the model's integer columns and cut generators.
    ExactRowSearch::Outcome SolveProgramme(const ExactRowSearch::Programme& programme, StreamMessageHandler& handler);
    // The answer of a model without columns.
    void SolveWithoutColumns();
    // The problem loaded into Clp.
    void Load(OsiClpSolverInterface& clp) const;
    // A problem without integer variables, by Clp alone.
    void SolveLinear(OsiClpSolverInterface& clp);
    // Branch and cut; Cbc takes the solver over.
    void SolveInteger(OsiSolverInterface*& solver, StreamMessageHandler& handler);
    void SetNoSolution(IloCplex::Status status, const char* reason);
    // The objective's value at the solution found, when there is one.
    void EvaluateObjective();

    const concert::EnvData& env_;
    const concert::ModelData& model_;
    const CoinTimeLimit limit_;
    concert::SolveResult result_;
    // How the last integer search ended.
    SolveOutcome outcome_ = SolveOutcome::Unknown;

    // The problem in Cbc's terms.
    std::vector<int> rowOfRange_;
    int objective_ = -1;
    std::vector<double> rowLower_, rowUpper_;
    std::vector<int> rowShift_;  // row r is scaled by 2^rowShift_[r]
    std::vector<double> colLower_, colUpper_, objectiveCoefs_;
    std::vector<int> integers_;
    CoinBigIndex nonZeros_ = 0;
    CoinPackedMatrix matrix_;
    double constant_ = 0.0;
    bool maximise_ = false;
};

#endif
