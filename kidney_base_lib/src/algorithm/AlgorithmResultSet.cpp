/*
 * Holds FinderAlgorithm objects in the order added and answers questions about one of them by
 * index. An out-of-range index gives a neutral answer: a null result, an empty name or -1.
 * InternalResult is the exception: it raises through KRAISE with a detailed and a short message.
 */
#include "algorithm/AlgorithmResultSet.h"

#include "algorithm/FinderAlgorithm.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

void AlgorithmResultSet::Add(std::shared_ptr<FinderAlgorithm> algorithm) {
    algorithms_.push_back(std::move(algorithm));
}

std::shared_ptr<CycleList> AlgorithmResultSet::Result(uint32_t index) {
    return InRange(index) ? algorithms_[index]->Result() : nullptr;
}

std::shared_ptr<CycleList> AlgorithmResultSet::InternalResult(uint32_t index) {
    if (!InRange(index)) {
        KRAISE("Attempting to get " + std::to_string(index) + "th result when there exist only " +
                   std::to_string(algorithms_.size()) + " results",
               "Attempting to get a result when no result exists");
    }
    // Reached only for an index below Size(); index equal to Size() already fails InRange-checked
    // callers.
    return algorithms_[index]->InternalResult();
}

std::string AlgorithmResultSet::Name(uint32_t index) {
    return InRange(index) ? algorithms_[index]->Name() : std::string();
}

void AlgorithmResultSet::Clear() { algorithms_.clear(); }

uint32_t AlgorithmResultSet::Size() const { return static_cast<uint32_t>(algorithms_.size()); }

// The set as a whole renders to an empty string; its members are displayed one by one.
std::string AlgorithmResultSet::Display(std::shared_ptr<DisplayContext>) { return std::string(); }

int32_t AlgorithmResultSet::NumUnusedAltruistics(uint32_t index) {
    return InRange(index) ? algorithms_[index]->NumUnusedAltruistics() : -1;
}
