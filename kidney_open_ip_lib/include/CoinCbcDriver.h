#ifndef KIDNEY_COIN_CBC_DRIVER_H
#define KIDNEY_COIN_CBC_DRIVER_H

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CoinPackedMatrix.hpp"
#include "coin/CoinTimeLimit.h"
#include "coin/ExactRowSearch.h"
#include "coin/RowCheckedSolve.h"
#include "coin/SolveOutcome.h"

class CbcModel;
class CoinProgramme;
class CoinMessageHandler;
class OsiClpSolverInterface;

// Runs Cbc's standard driver (preprocessing, primal heuristics and the cut
// generators Gomory, clique, zero-half, probing and knapsack cover) on the
// programme (a built CoinKidneyModel, or any other) over some of its columns.  Nothing
// the libraries print reaches standard output; the models it answers use
// its message handler and must not outlive it.  Cbc is always handed the
// criterion's maximising form negated, a minimisation, so that a start is
// read right (CoinMipStart): the values it reports are the negated
// maximising values (MaximisingValue).
class CoinCbcDriver {
public:
    // Bounds a Cbc model by the run's time left (or raises when none is
    // left) and answers the limit it set.
    using Limits = std::function<CoinTimeLimit(CbcModel&)>;

    // sign: 1 for a criterion that is maximised, -1 for one that is minimised.
    CoinCbcDriver(const CoinProgramme& model, double sign, Limits limits);
    ~CoinCbcDriver();
    CoinCbcDriver(const CoinCbcDriver&) = delete;
    CoinCbcDriver& operator=(const CoinCbcDriver&) = delete;

    // Solves the criterion over the given model columns (ascending) from the
    // given solution over all model columns (none when empty, or when it
    // chooses a column left out); Columns() becomes the given columns.  A
    // search that is not `exhaustive` stops after the first few hundred
    // nodes, with the best solution found so far, and so does one whose
    // solution then reaches `enough` (the criterion in its maximising form).
    // Solved as RowCheckedSolve solves: the answer's best solution, where it
    // has one, meets every row; where no search holds an answer, a search
    // that was not run, whose status says why (CoinStatus reads the time
    // limit, a proof that there is no solution, or no verdict).
    std::unique_ptr<CbcModel> SolveOver(const std::vector<int>& columns, const std::vector<double>& start,
                                        bool exhaustive = true,
                                        double enough = std::numeric_limits<double>::infinity());
    // The model's columns of the last solve, ascending: column i of the
    // solve is column Columns()[i] of the model.
    const std::vector<int>& Columns() const { return columns_; }
    // The value of a solve's best solution in the criterion's maximising
    // form.
    static double MaximisingValue(const CbcModel& cbc);

private:
    // The criterion over the given columns, its rows scaled (RowScaling),
    // loaded into Clp as the minimisation of its maximising form negated
    // (CoinMipStart).
    void Load(const std::vector<int>& columns, OsiClpSolverInterface& solver);
    // A programme over the last solve's columns (their bounds), its rows
    // scaled, loaded into Clp with the given sense (1 minimises, -1
    // maximises) and then as a minimisation (CoinMipStart).
    void LoadInto(OsiClpSolverInterface& solver, const CoinPackedMatrix& matrix, const std::vector<double>& rowLower,
                  const std::vector<double>& rowUpper, const std::vector<double>& objective, double sense) const;
    // What a search found, as RowCheckedSolve judges it: its best solution,
    // each column at its integer (empty without one), and its outcome.
    RowCheckedSolve::Found Read(const CbcModel& cbc) const;
    // The exact search under one fine row of weights (ExactRowSearch) of the
    // last solve's programme; a solve of it the time limit stopped is kept
    // in `stopped`.
    ExactRowSearch::Answer SearchExactly(std::unique_ptr<CbcModel>& stopped);
    // A search of the last solve's programme with every column fixed at the
    // given values: the exact search's answer as a search of the driver.
    std::unique_ptr<CbcModel> Fixed(const std::vector<double>& values);
    // A search that was not run, whose status says the outcome (the time
    // limit, proven infeasible, or nothing): the answer where no search
    // holds one.
    static std::unique_ptr<CbcModel> Verdict(SolveOutcome outcome);
    // The start restricted to the given columns; empty when it chooses a
    // column left out.
    static std::vector<double> StartWithin(const std::vector<int>& columns, const std::vector<double>& start);
    // The search of SolveOver on the loaded problem from the given start,
    // the given settings (a primal tolerance) added to each run.
    std::unique_ptr<CbcModel> Search(const OsiClpSolverInterface& solver, std::vector<double> startHere,
                                     bool exhaustive, double enough, const std::vector<std::string>& tolerance);
    // One run of the driver on the loaded problem with the given settings,
    // from the given solution (none when empty).
    std::unique_ptr<CbcModel> Run(const OsiClpSolverInterface& solver, const std::vector<std::string>& settings,
                                  const std::vector<double>& start);

    const CoinProgramme& model_;
    const double sign_;
    const Limits limits_;
    std::unique_ptr<CoinMessageHandler> handler_;
    std::vector<int> columns_;
    // The last solve's rows, scaled: row r times 2^rowShift_[r].
    CoinPackedMatrix matrix_;
    std::vector<double> rowLower_, rowUpper_;
    std::vector<int> rowShift_;
    // The last solve's columns' bounds and objective coefficients, and its
    // columns' indices (every one is integer).
    std::vector<double> colLower_, colUpper_, objective_;
    std::vector<int> integers_;
};

#endif
