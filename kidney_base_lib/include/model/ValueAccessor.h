#ifndef KIDNEY_VALUE_ACCESSOR_H
#define KIDNEY_VALUE_ACCESSOR_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CycleEntry;
class ExchangeList;
class InputData;
class KidneyConstraint;

// The view of the current column-generation linear programme that the
// pricing searches read.  A back-end implements it over one node of its
// search tree.
//
// Row layout: with P the exchange list's participant count and A the number
// of altruistic donors, row p (0 <= p < P) is the patient row of participant
// p; row P + k is the altruistic row of the altruistic donor whose node has
// index k in ascending node order; the rows of earlier criteria follow from
// P + A on.  Further rows of other kinds may come after them: Constraint
// answers an empty pointer for those, and FurtherRowsBound and
// FurtherRowsFarkasBound give what they can add to a column's value.
//
// Signs, for a maximising programme: the dual of a patient row (<= 1) is at
// least 0; a ray is at least 0 on <= rows and at most 0 on >= rows.
class ValueAccessor {
public:
    ValueAccessor() = default;
    virtual ~ValueAccessor() = default;
    ValueAccessor(const ValueAccessor&) = delete;
    ValueAccessor& operator=(const ValueAccessor&) = delete;

    // The current dual value of row i.
    virtual double Dual(int i) = 0;
    // The number of rows.
    virtual int NumberOfConstraints() = 0;
    // The earlier criterion's row behind row i (i >= P + A); an empty
    // pointer for a row of another kind.
    virtual std::shared_ptr<KidneyConstraint> Constraint(int i) = 0;
    // Whether the column of the entry, with that objective coefficient, has
    // a reduced cost above Epsilon under the current duals (every row the
    // column has a coefficient in counts, further rows included).
    virtual bool HasPositiveReducedCost(std::shared_ptr<CycleEntry> entry, std::shared_ptr<ExchangeList> exchangeList,
                                        std::shared_ptr<InputData> inputData, double coefficient) = 0;
    // That reduced cost itself.
    virtual double ReducedCost(const std::shared_ptr<CycleEntry>& entry, double coefficient) = 0;
    // Whether that reduced cost is above threshold; a back-end may answer
    // without asking every script for the column when the answer is no.
    virtual bool ReducedCostAbove(const std::shared_ptr<CycleEntry>& entry, double coefficient, double threshold) {
        return ReducedCost(entry, coefficient) > threshold;
    }
    // Whether that reduced cost is below -Epsilon.
    virtual bool HasNegativeReducedCost(std::shared_ptr<CycleEntry> entry, std::shared_ptr<ExchangeList> exchangeList,
                                        std::shared_ptr<InputData> inputData, double coefficient) = 0;
    // Whether the column's Farkas value under the ray, minus the sum over
    // its rows of ray value times coefficient, is above Epsilon.
    virtual bool HasPositiveFarkasValue(std::shared_ptr<CycleEntry> entry, std::shared_ptr<ExchangeList> exchangeList,
                                        std::shared_ptr<InputData> inputData, const std::vector<double>& ray) = 0;
    // The tolerance of every test above.
    virtual double Epsilon() = 0;
    // The participant of a patient row, the altruistic donor's node of an
    // altruistic row.
    virtual int RowId(int i) = 0;
    // The dual ray of an infeasible programme, one value per row; raises
    // when the programme holds no ray.
    virtual std::vector<double> FarkasRay() = 0;
    // Whether the node's current programme is infeasible.
    virtual bool IsInfeasible() = 0;
    // Whether the column of the entry may enter at this node: false for a
    // column a branch has fixed to 0.  The searches skip a refused column as
    // if it had not closed; it does not count toward the step limit.
    virtual bool MayEnter(const std::shared_ptr<CycleEntry>& entry) = 0;
    // Whether the column with the key laid out as participant, donor,
    // participant, donor, ... (size participants in stored order) has, from
    // values already known for it, a reduced cost at most threshold, with
    // room for round-off (the objective's coefficient is the programme's
    // own).  False when that cannot be told without its entry: the search
    // then builds the entry and tests it.  Lets a search pass over the
    // columns it offered before without building them.
    virtual bool KnownAtMost(const int32_t* pairs, std::size_t size, double threshold) {
        (void)pairs;
        (void)size;
        (void)threshold;
        return false;
    }
    // When the values known for columns cover every column of the pool
    // (poolColumns of them): offers, in a fixed order, the key of every
    // column whose reduced cost may be above threshold (those with a value
    // not known included) until offer answers true, and answers true.
    // False, offering nothing, when some column is not covered.  A search
    // then reads the known values instead of walking the graph.
    virtual bool ScanKnown(std::size_t poolColumns, double threshold,
                           const std::function<bool(const int32_t* pairs, std::size_t size)>& offer) {
        (void)poolColumns;
        (void)threshold;
        (void)offer;
        return false;
    }
    // An upper bound of what the rows after the earlier criteria' rows can
    // add to any column's reduced cost under the current duals (0 when
    // there are none); the searches widen their pruning bound by it.
    virtual double FurtherRowsBound() { return 0.0; }
    // The same for the Farkas value under the ray.
    virtual double FurtherRowsFarkasBound(const std::vector<double>& ray) {
        (void)ray;
        return 0.0;
    }
};

#endif
