#ifndef ABA_VARIABLE_H
#define ABA_VARIABLE_H

#include <vector>

#include "AbaTypes.h"

class AbaMaster;
class AbaSub;
class AbaConstraint;

// A column of the master problem.  Its coefficient in a row is answered by
// coeff(); by default the row answers (AbaConstraint::coeff), so either side
// may define the matrix.  Once handed to the framework (initializePools,
// AbaSub::addVars) the variable belongs to the framework, which keeps one
// copy of every distinct column for the whole search tree.
class AbaVariable {
public:
    // sub: the node the column was made at, or null; dynamic: it may be
    // priced in and out; local: valid only below sub.
    AbaVariable(AbaMaster* master, const AbaSub* sub, bool dynamic, bool local, double obj, double lBound,
                double uBound, AbaVarType type);
    virtual ~AbaVariable();
    AbaVariable(const AbaVariable&) = delete;
    AbaVariable& operator=(const AbaVariable&) = delete;

    // Coefficient of this column in row con.
    virtual double coeff(const AbaConstraint* con) const;

    // The non-zeros of this column over the given rows (indices into rows,
    // ascending).  The default asks coeff() for every row; a variable that
    // knows its few non-zero rows may answer faster with the same values.
    virtual void nonZeros(const std::vector<AbaConstraint*>& rows, std::vector<int>& index,
                          std::vector<double>& value) const;

    AbaMaster* master() const { return master_; }
    const AbaSub* sub() const { return sub_; }
    bool dynamic() const { return dynamic_; }
    bool local() const { return local_; }
    double obj() const { return obj_; }
    double lBound() const { return lBound_; }
    double uBound() const { return uBound_; }
    AbaVarType varType() const { return type_; }
    bool binary() const { return type_ == AbaVarType::Binary; }

private:
    AbaMaster* master_;
    const AbaSub* sub_;
    bool dynamic_;
    bool local_;
    double obj_;
    double lBound_;
    double uBound_;
    AbaVarType type_;
};

#endif
