#ifndef KIDNEY_IP_OBJECTIVE_H
#define KIDNEY_IP_OBJECTIVE_H

#include <cstdint>
#include <memory>
#include <string>

#include "input/PDPairEntry.h"

class AllCyclesList;
class CycleEntry;
class ProblemInfo;

// The objective of the criterion being solved: its sense and its
// coefficient for every column (columns as in KidneyConstraint).
class IPObjective {
public:
    // The numbers are fixed (scripts return them): never renumber.
    enum ObjectiveSense : int32_t { MIN = 0, MAX = 1 };

    IPObjective() = default;
    virtual ~IPObjective() = default;
    IPObjective(const IPObjective&) = delete;
    IPObjective& operator=(const IPObjective&) = delete;

    // Every column's coefficient: the cycles of the list in GetCycle order,
    // then one per altruistic entry.  Sets NumNonZeros.
    virtual std::unique_ptr<double[]> ColumnValues(const std::shared_ptr<AllCyclesList>& allCycles,
                                                   const std::shared_ptr<AltruisticEntryMap>& altruisticEntries) = 0;
    virtual double AltCoeff(int index) = 0;
    virtual double CycleCoeff(std::shared_ptr<CycleEntry> entry) = 0;
    virtual std::string Name() const = 0;
    virtual ObjectiveSense Sense() const { return sense_; }
    // Valid after ColumnValues.
    virtual int NumNonZeros() const { return nonZeros_; }
    // An upper bound of any one coefficient, for pricing.
    virtual double Limit(const ProblemInfo& info) = 0;
    // Whether the objective is integral on every integer solution.
    virtual bool AllIntegers() = 0;
    // The file of the script behind the objective; empty for none.
    virtual std::string ScriptPath() const { return {}; }
    // Objects that answer the same number above 0 give every column the
    // same value (a criterion's objective and the row it leaves); 0 when
    // the values are shared with nothing.
    virtual uint64_t ValuesId() const { return 0; }

protected:
    ObjectiveSense sense_ = MAX;
    int nonZeros_ = 0;
};

#endif
