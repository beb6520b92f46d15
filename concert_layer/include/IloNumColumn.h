#ifndef ILO_NUM_COLUMN_H
#define ILO_NUM_COLUMN_H

#include <memory>

#include "ConcertTypes.h"
#include "IloEnv.h"

// The coefficients of one future variable, gathered before it is made:
//
//     IloNumColumn column = objective(weight);
//     column += rows[p](1.0);            // once per row the variable is in
//     IloBoolVar x(column);              // the variable takes the column
//     column.end();
//
// A handle: copies refer to the same column, and += changes it for all of
// them.  A coefficient given twice for one row (or for the objective) is
// summed.  A column holds at most one objective.
class IloNumColumn {
public:
    IloNumColumn() = default;
    // An empty column on env.
    explicit IloNumColumn(const IloEnv& env);
    explicit IloNumColumn(std::shared_ptr<concert::ColumnData> impl) : impl_(std::move(impl)) {}

    IloNumColumn& operator+=(const IloNumColumn& other);
    IloEnv getEnv() const;

    // Releases the coefficients; variables made from the column keep theirs.
    void end();

    // Internal: the column's data.
    const std::shared_ptr<concert::ColumnData>& getImpl() const { return impl_; }

private:
    std::shared_ptr<concert::ColumnData> impl_;
};

// A new column holding the coefficients of both.
IloNumColumn operator+(const IloNumColumn& left, const IloNumColumn& right);

#endif
