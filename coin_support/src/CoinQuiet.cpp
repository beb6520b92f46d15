/*
 * Quiets COIN's messages: SetLevels sets a handler's overall and per-source levels, Silence zeroes
 * those of a Clp or Cbc model and the handlers beneath it, and Route gives a model a handler to
 * write through.
 */
#include "coin/CoinQuiet.h"

#include "CbcModel.hpp"
#include "ClpSimplex.hpp"
#include "CoinMessageHandler.hpp"
#include "OsiClpSolverInterface.hpp"

void CoinQuiet::SetLevels(CoinMessageHandler& handler, int level) {
    handler.setLogLevel(level);
    for (int source = 0; source < COIN_NUM_LOG; ++source) {
        handler.setLogLevel(source, level);
    }
}

void CoinQuiet::Silence(OsiClpSolverInterface& solver) {
    SetLevels(*solver.messageHandler(), 0);
    ClpSimplex& clp = *solver.getModelPtr();
    clp.setLogLevel(0);
    SetLevels(*clp.messageHandler(), 0);
    solver.setHintParam(OsiDoReducePrint, true, OsiHintTry);
}

void CoinQuiet::Silence(CbcModel& model) {
    model.setLogLevel(0);
    SetLevels(*model.messageHandler(), 0);
    // Only a Clp solver under Cbc is quieted too; any other keeps its levels.
    if (auto* clp = dynamic_cast<OsiClpSolverInterface*>(model.solver())) {
        Silence(*clp);
    }
}

void CoinQuiet::Route(OsiClpSolverInterface& solver, CoinMessageHandler& handler) {
    solver.passInMessageHandler(&handler);
}

void CoinQuiet::Route(CbcModel& model, CoinMessageHandler& handler) {
    model.passInMessageHandler(&handler);
    model.setLogLevel(handler.logLevel());
}
