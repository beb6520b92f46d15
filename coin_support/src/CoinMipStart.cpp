/*
 * Hands Cbc's driver a starting solution. Minimise rewrites a maximisation in place as a
 * minimisation and returns the factor, 1 or -1, that maps its values back. Install refuses a
 * maximisation and passes the start by column name, so Minimise must run before Install.
 */
#include "coin/CoinMipStart.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "CbcModel.hpp"
#include "OsiSolverInterface.hpp"

double CoinMipStart::Minimise(OsiSolverInterface& solver) {
    if (solver.getObjSense() > 0.0) {
        return 1.0;
    }
    const int columns = solver.getNumCols();
    const double* objective = solver.getObjCoefficients();
    std::vector<double> negated(objective, objective + columns);
    // Negated so that a value v of the new objective is -v of the old one; the caller multiplies
    // by the returned -1 to get it back.
    for (double& value : negated) value = -value;
    solver.setObjective(negated.data());
    solver.setObjSense(1.0);
    return -1.0;
}

void CoinMipStart::Install(CbcModel& cbc, const std::vector<double>& start) {
    const OsiSolverInterface& solver = *cbc.solver();
    if (solver.getObjSense() < 0.0) {
        throw std::logic_error("A start for Cbc's driver needs a minimisation: its cutoff would be on the wrong side");
    }
    const int columns = solver.getNumCols();
    if (static_cast<int>(start.size()) != columns) {
        throw std::invalid_argument("A start for Cbc's driver holds " + std::to_string(start.size()) + " values for " +
                                    std::to_string(columns) + " columns");
    }
    // The driver finds a start's columns by name.
    std::vector<std::pair<std::string, double>> named;
    named.reserve(start.size());
    for (int j = 0; j < columns; ++j) named.emplace_back(solver.getColName(j), start[static_cast<std::size_t>(j)]);
    cbc.setMIPStart(named);
}
