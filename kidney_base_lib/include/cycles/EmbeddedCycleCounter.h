#ifndef KIDNEY_EMBEDDED_CYCLE_COUNTER_H
#define KIDNEY_EMBEDDED_CYCLE_COUNTER_H

#include <cstdint>
#include <memory>
#include <vector>
#include <vector>

#include "input/PDPairEntry.h"

class CycleEntry;
class ExchangeList;

// Back arcs and embedded cycles of entries made one at a time (pricing,
// seeding), when no other entries exist to point to: the compatibility
// graph is tested directly and the embedded cycles are only counted.
//
// A three-cycle x0 -> x1 -> x2 -> x0 (x0 the smallest) gets a back arc with
// id -1, filed under the transplant it reverses, for each reverse arc that
// exists, and one counted two-cycle per back arc.  A larger entry records no
// back arcs; every directed cycle of 2 to size - 1 of its participants is
// counted once under its length (a cycle and its reverse separately).
// Counting an entry twice counts it twice.
//
// Only what could itself be an entry of the run is counted, as the full
// enumeration finds only those: given a maximum cycle size, a cycle of more
// participants counts only when it passes through an altruistic donor's node
// (a shorter chain, always within the chain limit).
class EmbeddedCycleCounter {
public:
    // maxCycleSize 0: every length counts.  altruisticNodes: the altruistic
    // donors' nodes (keys), may be empty.
    explicit EmbeddedCycleCounter(std::shared_ptr<ExchangeList> exchangeList, int32_t maxCycleSize = 0,
                                  std::shared_ptr<AltruisticEntryMap> altruisticNodes = nullptr);
    virtual ~EmbeddedCycleCounter() = default;
    EmbeddedCycleCounter(const EmbeddedCycleCounter&) = delete;
    EmbeddedCycleCounter& operator=(const EmbeddedCycleCounter&) = delete;

    void Count(const std::shared_ptr<CycleEntry>& entry) const;

private:
    bool CouldBeEntry(const std::vector<int32_t>& path) const;

    std::shared_ptr<ExchangeList> exchangeList_;
    int32_t maxCycleSize_;
    std::shared_ptr<AltruisticEntryMap> altruisticNodes_;
    // By node: whether it is an altruistic donor's.
    std::vector<char> isAltruist_;
    // Count's working lists, kept between calls (pricing counts millions of
    // entries): a counter serves one search at a time.
    mutable std::vector<int32_t> members_;
    mutable std::vector<int32_t> path_;
};

#endif
