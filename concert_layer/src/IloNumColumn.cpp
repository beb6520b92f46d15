/*
 * Builds a column, the coefficients a variable will have in the objective and in rows, gathered as
 * unsorted (row id, coefficient) pairs that IloNumVar later sorts and merges. Columns combine with
 * += and +, which append terms and add objective coefficients; repeated rows are kept here and
 * summed only when the variable is made.
 */
#include "IloNumColumn.h"

#include "ConcertData.h"

IloNumColumn::IloNumColumn(const IloEnv& env) : impl_(std::make_shared<concert::ColumnData>()) {
    concert::CheckEnv(env.getImpl(), "IloNumColumn");
    impl_->env = env.getImpl();
}

IloNumColumn& IloNumColumn::operator+=(const IloNumColumn& other) {
    concert::ColumnData& target = concert::CheckColumn(impl_, "IloNumColumn::operator+=");
    const concert::ColumnData& source = concert::CheckColumn(other.impl_, "IloNumColumn::operator+=");
    concert::CheckSameEnv(target.env, source.env, "IloNumColumn::operator+=");
    // Handled apart because inserting a vector's own range into itself is not allowed by
    // std::vector::insert.
    if (&target == &source) {
        // column += column doubles every coefficient
        target.objectiveCoef *= 2.0;
        for (auto& term : target.terms) {
            term.second *= 2.0;
        }
        return *this;
    }
    if (source.objective >= 0) {
        // A column holds one objective: a term for a different objective raises, while equal ids
        // add up, e.g. coefficients 2 and 3 give 5.
        if (target.objective >= 0 && target.objective != source.objective) {
            throw IloException("IloNumColumn::operator+=: a column holds one objective only");
        }
        target.objective = source.objective;
        target.objectiveCoef += source.objectiveCoef;
    }
    target.terms.insert(target.terms.end(), source.terms.begin(), source.terms.end());
    return *this;
}

IloEnv IloNumColumn::getEnv() const { return IloEnv(concert::CheckColumn(impl_, "IloNumColumn::getEnv").env); }

void IloNumColumn::end() {
    concert::ColumnData& column = concert::CheckColumn(impl_, "IloNumColumn::end");
    column.ended = true;
    std::vector<std::pair<int, double>>().swap(column.terms);
}

// Both operands are added into a fresh column, so neither changes; left + left takes the ordinary
// path, not the doubling case, because sum is a different object.
IloNumColumn operator+(const IloNumColumn& left, const IloNumColumn& right) {
    IloNumColumn sum(left.getEnv());
    sum += left;
    sum += right;
    return sum;
}
