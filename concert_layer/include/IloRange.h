#ifndef ILO_RANGE_H
#define ILO_RANGE_H

#include <memory>
#include <string>

#include "ConcertTypes.h"
#include "IloEnv.h"

class IloNumColumn;

// One row: lower <= sum of its coefficients times the variables <= upper.
// The coefficients come from the columns of the variables
// (`column += range(value)`).  A handle: copies refer to the same row.
// A default-constructed handle is empty and raises IloException when used.
class IloRange {
public:
    IloRange() = default;
    // lower > upper is accepted; a model holding such a row is infeasible.
    IloRange(const IloEnv& env, IloNum lower, IloNum upper, const char* name = nullptr);

    IloNum getLB() const;
    IloNum getUB() const;
    std::string getName() const;  // empty without a name
    IloEnv getEnv() const;

    // A column holding `value` in this row, to be added to a variable's column.
    IloNumColumn operator()(IloNum value) const;

    // Ends the row: models holding it leave it out from the next solve.
    void end();

    // Internal: the environment's data and the row's number in it.
    const std::shared_ptr<concert::EnvData>& getImpl() const { return env_; }
    int getId() const { return id_; }
    IloRange(std::shared_ptr<concert::EnvData> env, int id) : env_(std::move(env)), id_(id) {}

private:
    std::shared_ptr<concert::EnvData> env_;
    int id_ = -1;
};

#endif
