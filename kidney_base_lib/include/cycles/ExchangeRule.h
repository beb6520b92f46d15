#ifndef KIDNEY_EXCHANGE_RULE_H
#define KIDNEY_EXCHANGE_RULE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cycles/ChainRule.h"
#include "input/PDPairEntry.h"

class ExchangeList;

// Which smaller cycles an entry holds (back arcs, embedded cycles): only
// those among its participants that could themselves be an exchange of the
// run, which are exactly the entries the full enumeration lists.  A closed
// path of participants qualifies when
//  - it has an arc at every step and a choice of one entry per arc in which
//    no donor gives twice (a donor named for several patients gives one
//    kidney), and
//  - it keeps the chain rule (ChainRule: no two altruistic donors' nodes),
//    and it keeps the cycle limit or passes through one altruistic donor's
//    node (a shorter chain than the entry it lies in, so within the chain
//    limit).
// Counted (pricing, seeding) and listed (enumeration, the report's
// expansion) embedded cycles therefore agree.
class ExchangeRule {
public:
    // maxCycleSize 0 or less: every length keeps the limit.  altruisticNodes:
    // the altruistic donors' nodes (keys), may be empty.
    explicit ExchangeRule(std::shared_ptr<ExchangeList> exchangeList, int32_t maxCycleSize = 0,
                          const std::shared_ptr<AltruisticEntryMap>& altruisticNodes = nullptr);
    virtual ~ExchangeRule() = default;

    // Whether the closed path p0 -> p1 -> ... -> p0 (distinct participants)
    // could be an exchange.
    bool Holds(const int32_t* path, std::size_t length) const;
    bool Holds(const std::vector<int32_t>& path) const { return Holds(path.data(), path.size()); }

private:
    bool WithinLimits(const int32_t* path, std::size_t length) const;

    std::shared_ptr<ExchangeList> exchangeList_;
    int32_t maxCycleSize_;
    ChainRule chains_;
};

#endif
