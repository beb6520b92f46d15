#ifndef ILO_BOOL_VAR_H
#define ILO_BOOL_VAR_H

#include "IloNumColumn.h"
#include "IloNumVar.h"

// A 0/1 integer variable made from a column.
class IloBoolVar : public IloNumVar {
public:
    IloBoolVar() = default;
    explicit IloBoolVar(const IloNumColumn& column, const char* name = nullptr)
        : IloNumVar(column, 0.0, 1.0, Bool, name) {}
};

#endif
