#ifndef CBC_RUNNER_H
#define CBC_RUNNER_H

#include <ostream>

#include "ConcertData.h"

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
    static concert::SolveResult Run(const concert::EnvData& env, const concert::ModelData& model,
                                    std::ostream* out, double timeLimit);
};

#endif
