#ifndef COIN_COIN_MIP_START_H
#define COIN_COIN_MIP_START_H

#include <vector>

class CbcModel;
class OsiSolverInterface;

// A starting solution for Cbc's standard driver (CbcMain1), installed so
// that the driver reads it right.  Cbc 2.10's driver sets the cutoff from a
// start's value as if the problem were a minimisation: on a maximisation
// the cutoff lies on the wrong side, every node is cut off, and a start of
// negative value comes back as proven optimal.  Hence the driver is only
// ever handed a minimisation: a maximisation is turned into the
// minimisation of its negated objective first.
class CoinMipStart {
public:
    // Turns a loaded maximisation into the minimisation of the negated
    // objective; leaves a minimisation as it is.  Answers the factor that
    // turns a value the solver or Cbc then reports into a value of the
    // problem as loaded (-1 after negating, 1 otherwise).
    static double Minimise(OsiSolverInterface& solver);
    // Installs the start (one value per column of the model's solver) for
    // the driver.  The solver must minimise (Minimise): throws
    // std::logic_error otherwise, and std::invalid_argument when the start
    // does not hold one value per column.
    static void Install(CbcModel& cbc, const std::vector<double>& start);
};

#endif
