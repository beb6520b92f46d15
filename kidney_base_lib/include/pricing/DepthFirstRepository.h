#ifndef KIDNEY_DEPTH_FIRST_REPOSITORY_H
#define KIDNEY_DEPTH_FIRST_REPOSITORY_H

#include <cstdint>
#include <memory>
#include <unordered_set>

#include "cycles/CycleEntryGenerator.h"
#include "cycles/EmbeddedCycleCounter.h"

class AlgorithmContext;
class CycleEntry;
class ExchangeList;
class InputData;

// Finds one short cycle or chain through a participant, avoiding used
// participants: a three-cycle (or a chain of two pairs) first, else a
// two-cycle (or a chain of one pair), the first one met in the order of the
// exchange list's tables.  Only paths with the shape of a column count
// (ChainRule::Fits): a chain through two altruistic donors' nodes is none.
class DepthFirstRepository {
public:
    DepthFirstRepository(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                         std::shared_ptr<AlgorithmContext> algorithmContext);
    virtual ~DepthFirstRepository() = default;

    // The lightest entry of the first closed path found, with its embedded
    // cycles counted; empty when there is none.
    std::shared_ptr<CycleEntry> FindCycle(int32_t start, const std::unordered_set<int32_t>& used) const;
    // When the run's time is up: a path's entries are not made then, and
    // none is found.  None by default.
    void SetDeadline(Deadline deadline) { generator_.SetDeadline(deadline); }

private:
    bool IsAltruist(int32_t id) const { return generator_.IsAltruisticNode(id); }
    std::shared_ptr<CycleEntry> MakeEntry(const std::vector<int32_t>& path) const;

    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<InputData> inputData_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
    CycleEntryGenerator generator_;
    EmbeddedCycleCounter embeddedCounter_;
};

#endif
