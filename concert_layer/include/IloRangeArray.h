#ifndef ILO_RANGE_ARRAY_H
#define ILO_RANGE_ARRAY_H

#include <memory>

#include "ConcertTypes.h"
#include "IloEnv.h"
#include "IloRange.h"

// A growing list of rows of one environment; a row's position is its index,
// and adding the list to a model adds its rows in that order.  A handle:
// copies refer to the same list.
class IloRangeArray {
public:
    IloRangeArray() = default;
    // An empty list on env.
    explicit IloRangeArray(const IloEnv& env);

    void add(const IloRange& range);
    // Raises IloException when i is outside [0, getSize()).
    IloRange operator[](IloInt i) const;
    IloInt getSize() const;
    IloEnv getEnv() const;

    // Releases the list; the rows themselves stay.
    void end();

    // Internal: the list's data.
    const std::shared_ptr<concert::IdArrayData>& getImpl() const { return impl_; }

private:
    std::shared_ptr<concert::IdArrayData> impl_;
};

#endif
