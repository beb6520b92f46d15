/*
 * Computes the bounds the cycle finders use to prune their depth-first search. A dual or ray
 * vector is read as participant rows 0 to n-1, then one row per altruistic entry from n to n+a-1,
 * then further rows. The altruist minima read only the middle block. The bounds add up the GEQ
 * rows from n+a on, then whatever the accessor reports for the rows past its constraints. The
 * exchange list and input data supply n and a on every call.
 */
#include "pricing/DepthFirstUtils.h"

#include <algorithm>
#include <cmath>

#include "graph/ExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "model/IPObjective.h"
#include "model/KidneyConstraint.h"
#include "model/ValueAccessor.h"

DepthFirstUtils::DepthFirstUtils(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                                 std::shared_ptr<AlgorithmContext> algorithmContext)
    : exchangeList_(std::move(exchangeList)),
      inputData_(std::move(inputData)),
      algorithmContext_(std::move(algorithmContext)) {}

// Returns 0 when there is no id mapper manager or it holds no altruistic entries map, so the
// altruist block is then empty.
int DepthFirstUtils::AltruistCount() const {
    const auto manager = inputData_->GetIdMapperManager();
    const auto entries = manager ? manager->GetAltruisticEntries() : nullptr;
    return entries ? static_cast<int>(entries->size()) : 0;
}

// Starts from 0.0, so the result is never positive: altruist values -2 and 1 give -2, while
// all-positive values give 0. Rows past the end of values are not read.
double DepthFirstUtils::MinAltruisticValue(const std::vector<double>& values) const {
    const int n = exchangeList_->GetParticipantCount();
    const int a = AltruistCount();
    double minimum = 0.0;
    for (int row = n; row < n + a && row < static_cast<int>(values.size()); ++row) {
        minimum = std::min(minimum, values[static_cast<std::size_t>(row)]);
    }
    return minimum;
}

// Same minimum over the accessor's duals, with no size check, so the accessor must answer for
// every row up to n+a-1.
double DepthFirstUtils::MinAltruisticDual(ValueAccessor& accessor) const {
    const int n = exchangeList_->GetParticipantCount();
    const int a = AltruistCount();
    double minimum = 0.0;
    for (int row = n; row < n + a; ++row) {
        minimum = std::min(minimum, accessor.Dual(row));
    }
    return minimum;
}

// Adds the objective's limit, the size of the most negative altruist dual, limit times |dual| for
// each GEQ row with a nonzero dual, and the accessor's further-rows bound. Example: limit 10,
// minimum dual -3, one GEQ row with limit 2 and dual -0.5 gives 10+3+1 = 14 before the further
// rows.
double DepthFirstUtils::ReducedCostBound(ValueAccessor& accessor, IPObjective& objective, const ProblemInfo& info,
                                         double minAltruisticDual) const {
    double bound = objective.Limit(info) + std::fabs(minAltruisticDual);
    const int rows = accessor.NumberOfConstraints();
    for (int row = exchangeList_->GetParticipantCount() + AltruistCount(); row < rows; ++row) {
        const auto constraint = accessor.Constraint(row);
        const double dual = accessor.Dual(row);
        // A row without a dual adds nothing, whatever its limit (one with
        // no finite limit included).
        if (dual != 0.0 && constraint && constraint->Op() == KidneyConstraint::GEQ) {
            bound += constraint->Limit(info) * std::fabs(dual);
        }
    }
    return bound + accessor.FurtherRowsBound();
}

// Farkas form of the bound: start counts by its absolute value, and rows are cut to the ray's
// length so a short ray is never over-read.
double DepthFirstUtils::FarkasBound(ValueAccessor& accessor, const std::vector<double>& ray, const ProblemInfo& info,
                                    double start) const {
    double bound = std::fabs(start);
    const int rows = std::min(accessor.NumberOfConstraints(), static_cast<int>(ray.size()));
    for (int row = exchangeList_->GetParticipantCount() + AltruistCount(); row < rows; ++row) {
        const auto constraint = accessor.Constraint(row);
        const double value = ray[static_cast<std::size_t>(row)];
        if (value != 0.0 && constraint && constraint->Op() == KidneyConstraint::GEQ) {
            bound += constraint->Limit(info) * std::fabs(value);
        }
    }
    return bound + accessor.FurtherRowsFarkasBound(ray);
}
