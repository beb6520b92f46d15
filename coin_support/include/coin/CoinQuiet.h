#ifndef COIN_COIN_QUIET_H
#define COIN_COIN_QUIET_H

class CbcModel;
class CoinMessageHandler;
class OsiClpSolverInterface;

// What Cbc and Clp write through their message handlers: nothing (every log
// level of the model, its solver interface, Clp behind it and their
// handlers at 0), or, where a caller deliberately keeps the solver's log,
// whatever a handler it gives lets through.  What the libraries print past
// their handlers (Cbc's standard driver, some cut generators) is caught by
// a StdoutSilencer around the solve.
class CoinQuiet {
public:
    // The handler's level and that of each source of messages (branch and
    // bound, solver, Coin, cut generators) at `level`: 0 silent, 1 the
    // solvers' usual log.
    static void SetLevels(CoinMessageHandler& handler, int level);

    // Clp behind its Osi interface: the interface's handler, Clp's model
    // and its handler at 0, and Osi's hint to print less.
    static void Silence(OsiClpSolverInterface& solver);
    // A Cbc model, its handler (its own or one passed in) and its solver at
    // 0.  Cbc's standard driver raises the model's level: silence it again
    // after CbcMain0.
    static void Silence(CbcModel& model);

    // The solver's messages go through `handler`, at the handler's levels;
    // the handler must outlive the solver.
    static void Route(OsiClpSolverInterface& solver, CoinMessageHandler& handler);
    // The model's messages and its solver's go through `handler`, at the
    // handler's level; the handler must outlive the model.
    static void Route(CbcModel& model, CoinMessageHandler& handler);
};

#endif
