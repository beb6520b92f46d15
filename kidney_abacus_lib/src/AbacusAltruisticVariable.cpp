/*
 * Models the column that leaves one altruistic donor's node unused, with objective value obj, no
 * sub and not dynamic. Its coefficient is 1 in that node's altruistic row, the criterion's
 * AltCoeff of the node in each dynamic row, and 0 in patient and donor rows.
 */
#include "AbacusAltruisticVariable.h"

#include "AbacusAltruisticConstraint.h"
#include "AbacusDynamicConstraint.h"
#include "AbacusKidneyColGenMaster.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "model/KidneyConstraint.h"

AbacusAltruisticVariable::AbacusAltruisticVariable(AbacusKidneyColGenMaster* master, double obj, int source)
    : AbacusKidneyVariable(master, nullptr, false, obj, KidneyVariableType::ALTRUISTIC), source_(source) {}

double AbacusAltruisticVariable::coeff(const AbaConstraint* con) const {
    const auto* row = dynamic_cast<const AbacusKidneyConstraint*>(con);
    if (row) {
        switch (row->Type()) {
            case AbacusConstraintType::PATIENT:
            case AbacusConstraintType::DONOR:
                return 0.0;
            case AbacusConstraintType::ALTRUISTIC:
                return static_cast<const AbacusAltruisticConstraint*>(row)->Source() == source_ ? 1.0 : 0.0;
            case AbacusConstraintType::DYNAMIC:
                return static_cast<const AbacusDynamicConstraint*>(row)->Constraint()->AltCoeff(source_);
        }
    }
    // Reached by a row that is not a kidney row, or by a type value outside the four cases.
    KRAISE("Undefined AbacusKidneyConstraint type in AbacusAltruisticVariable");
}
