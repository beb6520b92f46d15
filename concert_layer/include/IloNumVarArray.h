#ifndef ILO_NUM_VAR_ARRAY_H
#define ILO_NUM_VAR_ARRAY_H

#include <memory>

#include "ConcertTypes.h"
#include "IloEnv.h"
#include "IloNumVar.h"

// A growing list of variables of one environment; a variable's position is
// its index.  A handle: copies refer to the same list.
class IloNumVarArray {
public:
    IloNumVarArray() = default;
    // An empty list on env.
    explicit IloNumVarArray(const IloEnv& env);

    void add(const IloNumVar& var);
    // Raises IloException when i is outside [0, getSize()).
    IloNumVar operator[](IloInt i) const;
    IloInt getSize() const;
    IloEnv getEnv() const;

    // Releases the list; the variables themselves stay.
    void end();

private:
    std::shared_ptr<concert::IdArrayData> impl_;
};

#endif
