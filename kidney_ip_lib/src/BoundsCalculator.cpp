/*
 * Passes primal and dual bound requests, with the data store, to the iteration set on the
 * calculator. Asking for a bound before an iteration is set throws a KidneyException instead of
 * following an empty pointer.
 */
#include "BoundsCalculator.h"

#include "Iteration.h"
#include "frame/KidneyException.h"

namespace {

Iteration& Require(const std::shared_ptr<Iteration>& iteration) {
    if (!iteration) {
        throw KidneyException("Set the iteration of the BoundsCalculator before asking it for a bound");
    }
    return *iteration;
}

}  // namespace

double BoundsCalculator::PrimalBound(std::shared_ptr<DataStore> dataStore) {
    return Require(iteration_).PrimalBound(std::move(dataStore));
}

double BoundsCalculator::DualBound(std::shared_ptr<DataStore> dataStore) {
    return Require(iteration_).DualBound(std::move(dataStore));
}
