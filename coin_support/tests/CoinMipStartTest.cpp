// A start handed to Cbc's standard driver: the answer must not depend on the
// sign of the objective, and a proof whose bound disagrees with its
// solution is no proof.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CbcModel.hpp"
#include "CbcSolver.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"
#include "coin/CoinMipStart.h"
#include "coin/CoinQuiet.h"
#include "coin/CoinStatus.h"
#include "coin/StdoutSilencer.h"

namespace {

// maximise -10 x1 - 20 x2 - 30 x3 - 25 x4 over 0/1 columns with
// x1 + x2 + x3 + x4 >= 2 and x1 + x2 <= 1: the optimum is -35 (x1, x4).
OsiClpSolverInterface FourColumns() {
    CoinPackedMatrix matrix(false, 0, 0);
    matrix.setDimensions(0, 4);
    const int columns[] = {0, 1, 2, 3};
    const double ones[] = {1.0, 1.0, 1.0, 1.0};
    matrix.appendRow(4, columns, ones);
    matrix.appendRow(2, columns, ones);
    const double lower[] = {0.0, 0.0, 0.0, 0.0};
    const double upper[] = {1.0, 1.0, 1.0, 1.0};
    const double objective[] = {-10.0, -20.0, -30.0, -25.0};
    const double rowLower[] = {2.0, -COIN_DBL_MAX};
    const double rowUpper[] = {COIN_DBL_MAX, 1.0};
    OsiClpSolverInterface solver;
    CoinQuiet::Silence(solver);
    solver.loadProblem(matrix, lower, upper, objective, rowLower, rowUpper);
    for (int j = 0; j < 4; ++j) solver.setInteger(j);
    solver.setObjSense(-1.0);
    return solver;
}

// Cbc's standard driver on the solver from the start (the worse of the two
// solutions that use x3 or x4 only: -55), the start given by `install`.
void RunDriver(CbcModel& cbc, const std::vector<double>& start,
               void (*install)(CbcModel&, const std::vector<double>&)) {
    CbcSolverUsefulData data;
    data.noPrinting_ = true;
    data.useSignalHandler_ = false;
    const char* argv[] = {"kidney_exchange", "-log", "0", "-slog", "0", "-solve", "-quit"};
    StdoutSilencer quiet;
    CbcMain0(cbc, data);
    CoinQuiet::Silence(cbc);
    install(cbc, start);
    CbcMain1(7, argv, cbc, nullptr, data);
}

const std::vector<double> kStart = {0.0, 0.0, 1.0, 1.0};

TEST(CoinMipStartTest, AStartOfNegativeValueOnAMaximisationGivesTheOptimum) {
    OsiClpSolverInterface solver = FourColumns();
    const double factor = CoinMipStart::Minimise(solver);
    CbcModel cbc(solver);
    RunDriver(cbc, kStart, &CoinMipStart::Install);
    ASSERT_EQ(CoinStatus::Of(cbc), SolveOutcome::Optimal);
    ASSERT_NE(cbc.bestSolution(), nullptr);
    EXPECT_DOUBLE_EQ(factor * cbc.getObjValue(), -35.0);
    const std::vector<double> chosen(cbc.bestSolution(), cbc.bestSolution() + 4);
    EXPECT_EQ(chosen, (std::vector<double>{1.0, 0.0, 0.0, 1.0}));
}

// The driver's own way with a start on a maximisation: it calls the start
// optimal while its bound is -35.  The status must not read "optimal".
TEST(CoinMipStartTest, AProofWhoseBoundDisagreesWithItsSolutionIsRefused) {
    OsiClpSolverInterface solver = FourColumns();
    CbcModel cbc(solver);
    RunDriver(cbc, kStart, [](CbcModel& model, const std::vector<double>& start) {
        std::vector<std::pair<std::string, double>> named;
        for (int j = 0; j < 4; ++j) named.emplace_back(model.solver()->getColName(j), start[j]);
        model.setMIPStart(named);
    });
    ASSERT_NE(cbc.bestSolution(), nullptr);
    if (cbc.getObjValue() < -35.0 + 1e-6) {  // the driver's fault is present
        EXPECT_NE(CoinStatus::Of(cbc), SolveOutcome::Optimal) << "value " << cbc.getObjValue();
    } else {
        EXPECT_EQ(CoinStatus::Of(cbc), SolveOutcome::Optimal);
    }
}

TEST(CoinMipStartTest, MinimisingLeavesAMinimisationAndRefusesAStartOnAMaximisation) {
    OsiClpSolverInterface solver = FourColumns();
    {
        CbcModel maximising(solver);
        EXPECT_THROW(CoinMipStart::Install(maximising, kStart), std::logic_error);
    }
    EXPECT_EQ(CoinMipStart::Minimise(solver), -1.0);
    EXPECT_EQ(CoinMipStart::Minimise(solver), 1.0);
    EXPECT_EQ(solver.getObjCoefficients()[1], 20.0);
    CbcModel cbc(solver);
    EXPECT_THROW(CoinMipStart::Install(cbc, {1.0}), std::invalid_argument);
}

}  // namespace
