#ifndef KIDNEY_KIDNEY_CONSTRAINT_H
#define KIDNEY_KIDNEY_CONSTRAINT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/PDPairEntry.h"

class AllCyclesList;
class CycleEntry;
class CycleStrategy;
class ExchangeList;
class ProblemInfo;

// A row left by a finished criterion for every later one: the criterion's
// value must stay at least (GEQ) or at most (LEQ) a bound.
//
// Columns, shared by every model, objective and row: every cycle and chain
// of the cycle strategy's list of all cycles in AllCyclesList::GetCycle
// order, then one column per altruistic donor left unused, in the order of
// the altruistic-entries map.
//
// A model hands the row its cycle strategy, exchange list and altruistic
// entries, then loads it (every time: IsLoaded stays false for the kinds
// here), then asks for its column values.  The values are those of the
// model that asked last.
class KidneyConstraint {
public:
    // The numbers are fixed (scripts return them): never renumber.
    enum ConstraintOp : int32_t {
        GEQ = 0,  // later solutions keep the value at least the bound
        LEQ = 1   // at most the bound
    };

    explicit KidneyConstraint(ConstraintOp op, double bound = 0.0) : op_(op), bound_(bound) {}
    virtual ~KidneyConstraint() = default;
    KidneyConstraint(const KidneyConstraint&) = delete;
    KidneyConstraint& operator=(const KidneyConstraint&) = delete;

    virtual ConstraintOp Op() const { return op_; }
    virtual double Bound() const { return bound_; }
    // The coefficient of one cycle's or chain's column.
    virtual double CycleCoeff(std::shared_ptr<CycleEntry> entry) = 0;
    // The coefficient of the unused column of the altruistic donor whose node
    // has the given internal index.
    virtual double AltCoeff(int index) = 0;
    // An upper bound of any one coefficient, for pricing.
    virtual double Limit(const ProblemInfo& info) = 0;
    // One value per column (NumberOfColumns of them).  The row keeps the
    // array until the next call or its end.
    virtual const double* ColumnValues() = 0;
    // Altruistic entries plus all cycles; raises when the strategy has no
    // list of all cycles.
    virtual int NumberOfColumns();
    virtual void SetNumNonZeros(int count) { nonZeros_ = count; }
    // The number of non-zero column values; raises (and logs) before the
    // first ColumnValues.
    virtual int NumNonZeros();
    virtual void Load() = 0;
    virtual bool IsLoaded() const { return loaded_; }
    virtual std::string Name() const = 0;
    // The file of the script behind the row; empty for none.
    virtual std::string ScriptPath() const { return {}; }
    // Writes value into the altruistic columns, which start at start.
    virtual void FillAltruisticColumns(int start, int value);

    // What identifies the columns of a model: the list of all cycles itself
    // (held, so that its address is never that of another list), its
    // revision, which any change to it moves on, and the number of
    // altruistic columns.  What is known about the columns of one set holds
    // for every model over an equal set.
    struct ColumnSet {
        std::shared_ptr<const AllCyclesList> cycles;
        uint64_t revision = 0;
        int altruistics = 0;

        static ColumnSet Of(std::shared_ptr<const AllCyclesList> cycles, int altruistics);
        bool operator==(const ColumnSet& other) const {
            return cycles == other.cycles && revision == other.revision && altruistics == other.altruistics;
        }
        bool operator!=(const ColumnSet& other) const { return !(*this == other); }
    };

    // The column values of this row over a column set, computed elsewhere
    // (the finished criterion's objective over the same columns): the next
    // ColumnValues over an equal set answers them without asking again.
    void SetColumnValues(ColumnSet columns, std::unique_ptr<double[]> values, int nonZeros);

    // Columns that no 0/1 solution meeting this row and the rows before it
    // can use, found once by a back-end (from a linear relaxation) and kept
    // for every later model of the run over the same columns, all of which
    // carry this row and the rows before it.  Empty until a back-end sets it
    // (an empty list when it found none).
    struct Exclusions {
        ColumnSet columnSet;  // the columns they refer to
        std::vector<int> columns;
    };
    void SetExclusions(std::shared_ptr<const Exclusions> exclusions) { exclusions_ = std::move(exclusions); }
    std::shared_ptr<const Exclusions> GetExclusions() const { return exclusions_; }

    // As IPObjective::ValuesId: the row of a criterion answers its
    // objective's number.
    uint64_t ValuesId() const { return valuesId_; }
    void SetValuesId(uint64_t id) { valuesId_ = id; }

    void SetCycleStrategy(std::shared_ptr<CycleStrategy> strategy) { cycleStrategy_ = std::move(strategy); }
    void SetExchangeList(std::shared_ptr<ExchangeList> list) { exchangeList_ = std::move(list); }
    void AltruisticMapper(std::shared_ptr<AltruisticEntryMap> entries) { altruisticEntries_ = std::move(entries); }

protected:
    int NumberOfAltruistics() const { return altruisticEntries_ ? static_cast<int>(altruisticEntries_->size()) : 0; }

    ConstraintOp op_;
    double bound_;
    std::unique_ptr<double[]> columnValues_;
    bool loaded_ = false;
    int nonZeros_ = 0;
    uint64_t valuesId_ = 0;
    bool valuesReady_ = false;
    std::shared_ptr<CycleStrategy> cycleStrategy_;
    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<AltruisticEntryMap> altruisticEntries_;
    std::shared_ptr<const Exclusions> exclusions_;
    // The columns the values were computed for (valuesReady_).
    ColumnSet valuesFor_;
};

#endif
