#ifndef KIDNEY_ABACUS_CYCLE_VARIABLE_H
#define KIDNEY_ABACUS_CYCLE_VARIABLE_H

#include <memory>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "AbacusKidneyVariable.h"

class CycleEntry;

// The column of one cycle or chain: 1 in the patient row of each participant,
// for a chain 1 in its altruistic donor's row, 1 in the row of each donor
// named for several patients who gives in it, and the earlier criteria's
// coefficients (asked of their scripts once, then kept).
class AbacusCycleVariable : public AbacusKidneyVariable {
public:
    AbacusCycleVariable(AbacusKidneyColGenMaster* master, double obj, std::shared_ptr<CycleEntry> cycle, bool dynamic,
                        const AbaSub* sub);
    double coeff(const AbaConstraint* con) const override;
    void nonZeros(const std::vector<AbaConstraint*>& rows, std::vector<int>& index,
                  std::vector<double>& value) const override;
    const std::shared_ptr<CycleEntry>& Cycle() const { return cycle_; }
    // A few earlier criteria: their coefficients stay inside the column.
    using Coefficients = boost::container::small_vector<double, 3>;
    // The coefficients in the earlier criteria's rows, in row order.
    const Coefficients& DynamicCoefficients() const;

private:
    std::shared_ptr<CycleEntry> cycle_;
    mutable Coefficients dynamicCoefficients_;
    mutable bool haveDynamic_ = false;
};

#endif
