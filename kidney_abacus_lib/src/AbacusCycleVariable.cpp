/*
 * Models one exchange (a cycle, or a chain when AltruisticCycle holds) as a column and gives its
 * coefficients in the master's rows. coeff answers one row at a time; nonZeros gives them all at
 * once, sorted by row index. Patient and altruistic entries come from the entry's participants and
 * donor entries from the master's donor rows. Dynamic entries come from the criteria's scripts,
 * asked once per variable and then kept.
 */
#include "AbacusCycleVariable.h"

#include <algorithm>
#include <utility>

#include <boost/container/small_vector.hpp>

#include "AbacusAltruisticConstraint.h"
#include "AbacusDonorConstraint.h"
#include "AbacusDynamicConstraint.h"
#include "AbacusKidneyColGenMaster.h"
#include "AbacusPatientConstraint.h"
#include "cycles/CycleEntry.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "model/KidneyConstraint.h"

AbacusCycleVariable::AbacusCycleVariable(AbacusKidneyColGenMaster* master, double obj,
                                         std::shared_ptr<CycleEntry> cycle, bool dynamic, const AbaSub* sub)
    : AbacusKidneyVariable(master, sub, dynamic, obj, KidneyVariableType::CYCLE), cycle_(std::move(cycle)) {}

// On the first call every dynamic constraint is asked for the entry's coefficient, in the master's
// constraint order, so a dynamic row's Position indexes this list; later calls reuse it without
// asking the scripts again.
const AbacusCycleVariable::Coefficients& AbacusCycleVariable::DynamicCoefficients() const {
    if (!haveDynamic_) {
        dynamicCoefficients_.clear();
        for (const auto& constraint : KidneyMaster()->Constraints()) {
            dynamicCoefficients_.push_back(constraint->CycleCoeff(cycle_));
        }
        haveDynamic_ = true;
    }
    return dynamicCoefficients_;
}

double AbacusCycleVariable::coeff(const AbaConstraint* con) const {
    const auto* row = dynamic_cast<const AbacusKidneyConstraint*>(con);
    if (row) {
        switch (row->Type()) {
            case AbacusConstraintType::PATIENT:
                return cycle_->Contains(static_cast<const AbacusPatientConstraint*>(row)->Participant()) ? 1.0 : 0.0;
            case AbacusConstraintType::ALTRUISTIC:
                // An altruistic node's row gets 1 only from a chain that contains it; a plain
                // cycle through the node leaves it 0, as nonZeros does.
                return cycle_->AltruisticCycle() &&
                               cycle_->Contains(static_cast<const AbacusAltruisticConstraint*>(row)->Source())
                           ? 1.0
                           : 0.0;
            case AbacusConstraintType::DYNAMIC:
                return DynamicCoefficients()[static_cast<std::size_t>(
                    static_cast<const AbacusDynamicConstraint*>(row)->Position())];
            case AbacusConstraintType::DONOR: {
                const int wanted = static_cast<const AbacusDonorConstraint*>(row)->DonorRow();
                double count = 0.0;
                // The coefficient counts how many of the entry's donor rows equal this one, so it
                // can be 2 or more when the entry maps twice to the same donor row.
                for (const int r : KidneyMaster()->Donors().RowsOf(*cycle_)) count += r == wanted ? 1.0 : 0.0;
                return count;
            }
        }
    }
    KRAISE("Undefined AbacusKidneyConstraint type in AbacusCycleVariable");
}

void AbacusCycleVariable::nonZeros(const std::vector<AbaConstraint*>& rows, std::vector<int>& index,
                                   std::vector<double>& value) const {
    // The rows are the master's, in its fixed layout.
    (void)rows;
    const AbacusKidneyColGenMaster& master = *KidneyMaster();
    // A handful of rows: kept on the stack, as the reduced-cost test of every
    // priced cycle asks for them.
    boost::container::small_vector<std::pair<int, double>, 16> entries;
    // Row layout: participant p is row p, altruistic position k is row ParticipantCount() + k,
    // dynamic row j is FirstDynamicRow() + j, donor row r is FirstDonorRow() + r.
    const EntrySet& members = cycle_->Participants();
    for (auto it = members.Begin(); it != members.End(); it.Next()) {
        const int p = *it;
        entries.emplace_back(p, 1.0);
        if (cycle_->AltruisticCycle()) {
            const int k = master.AltruisticPosition(p);
            if (k >= 0) entries.emplace_back(master.ParticipantCount() + k, 1.0);
        }
    }
    const Coefficients& dynamic = DynamicCoefficients();
    for (std::size_t j = 0; j < dynamic.size(); ++j) {
        // Zero script coefficients are left out, so only nonzeros are returned.
        if (dynamic[j] != 0.0) entries.emplace_back(master.FirstDynamicRow() + static_cast<int>(j), dynamic[j]);
    }
    if (!master.Donors().Empty()) {
        for (const int r : master.Donors().RowsOf(*cycle_)) {
            const int row = master.FirstDonorRow() + r;
            // Adjacent equal donor rows are merged here; rows repeated out of order are merged
            // after sorting.
            if (!entries.empty() && entries.back().first == row) {
                entries.back().second += 1.0;
            } else {
                entries.emplace_back(row, 1.0);
            }
        }
    }
    // Sorting by row, then summing equal rows, gives strictly increasing indices with one value
    // each; e.g. donor rows 3, 5, 3 give (3,1),(5,1),(3,1), sorted (3,1),(3,1),(5,1), so index
    // {3,5} and value {2,1}.
    std::sort(entries.begin(), entries.end());
    index.clear();
    value.clear();
    for (const auto& [row, v] : entries) {
        if (!index.empty() && index.back() == row) {
            value.back() += v;
        } else {
            index.push_back(row);
            value.push_back(v);
        }
    }
}
