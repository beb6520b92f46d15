/*
 * Holds a variable's master, node, flags, objective, bounds and type, and builds its column by
 * asking each constraint for its coefficient.
 */
#include "AbaVariable.h"

#include <cstddef>

#include "AbaConstraint.h"

AbaVariable::AbaVariable(AbaMaster* master, const AbaSub* sub, bool dynamic, bool local, double obj, double lBound,
                         double uBound, AbaVarType type)
    : master_(master),
      sub_(sub),
      dynamic_(dynamic),
      local_(local),
      obj_(obj),
      lBound_(lBound),
      uBound_(uBound),
      type_(type) {}

AbaVariable::~AbaVariable() = default;

double AbaVariable::coeff(const AbaConstraint* con) const { return con->coeff(this); }

void AbaVariable::nonZeros(const std::vector<AbaConstraint*>& rows, std::vector<int>& index,
                           std::vector<double>& value) const {
    // Clearing first means the outputs hold only this call's result.
    index.clear();
    value.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double c = coeff(rows[i]);
        if (c != 0.0) {
            // Indices are positions in rows, and exact zeros are skipped: coefficients 0, 3, 0, -1
            // give index {1, 3} and value {3, -1}.
            index.push_back(static_cast<int>(i));
            value.push_back(c);
        }
    }
}
