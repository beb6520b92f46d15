#ifndef ILO_ENV_H
#define ILO_ENV_H

#include <memory>
#include <ostream>

#include "ConcertTypes.h"

// The environment that every row, objective, variable, array and model of
// one problem lives in.  IloEnv is a handle: copies refer to the same
// environment.
//
// end() releases the rows, objectives and variables at once; every handle on
// the environment then raises IloException when used, instead of touching
// freed memory.  Objects still held by handles are freed with the last one.
class IloEnv {
public:
    // Creates a new, empty environment.
    IloEnv();
    // A handle on an existing environment (internal use).
    explicit IloEnv(std::shared_ptr<concert::EnvData> impl);

    void end();
    bool isEnded() const;

    // A stream that discards everything; give it to IloCplex::setOut to
    // keep the solver silent.
    std::ostream& getNullStream() const;

    // Internal: the environment's data.
    const std::shared_ptr<concert::EnvData>& getImpl() const { return impl_; }

private:
    std::shared_ptr<concert::EnvData> impl_;
};

#endif
