#ifndef KIDNEY_EMBEDDED_CYCLE_COUNTER_H
#define KIDNEY_EMBEDDED_CYCLE_COUNTER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "cycles/ExchangeRule.h"
#include "input/PDPairEntry.h"

class CycleEntry;
class ExchangeList;

// Back arcs and embedded cycles of entries made one at a time (pricing,
// seeding), when no other entries exist to point to: the compatibility
// graph is tested directly and the embedded cycles are only counted.
//
// A three-cycle x0 -> x1 -> x2 -> x0 (x0 the smallest) gets a back arc with
// id -1, filed under the transplant it reverses, for each two-way exchange
// among its participants, and one counted two-cycle per back arc.  A larger
// entry records no back arcs; every directed cycle of 2 to size - 1 of its
// participants is counted once under its length (a cycle and its reverse
// separately).  Counting an entry twice counts it twice.
//
// Only what could itself be an entry of the run counts (ExchangeRule), as
// the full enumeration finds only those.
class EmbeddedCycleCounter {
public:
    // maxCycleSize 0: every length counts.  altruisticNodes: the altruistic
    // donors' nodes (keys), may be empty.
    explicit EmbeddedCycleCounter(std::shared_ptr<ExchangeList> exchangeList, int32_t maxCycleSize = 0,
                                  const std::shared_ptr<AltruisticEntryMap>& altruisticNodes = nullptr);
    virtual ~EmbeddedCycleCounter() = default;
    EmbeddedCycleCounter(const EmbeddedCycleCounter&) = delete;
    EmbeddedCycleCounter& operator=(const EmbeddedCycleCounter&) = delete;

    void Count(const std::shared_ptr<CycleEntry>& entry) const;

private:
    std::shared_ptr<ExchangeList> exchangeList_;
    ExchangeRule rule_;
    // Count's working lists, kept between calls (pricing counts millions of
    // entries): a counter serves one search at a time.
    mutable std::vector<int32_t> members_;
    mutable std::vector<int32_t> path_;
};

#endif
