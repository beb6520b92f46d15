/*
 * Decides whether a path may be exchanged: the path must fit the size limit for its kind and pass
 * the exchange list's own check.
 */
#include "cycles/ExchangeRule.h"

#include "graph/ExchangeList.h"

ExchangeRule::ExchangeRule(std::shared_ptr<ExchangeList> exchangeList, int32_t maxCycleSize,
                           const std::shared_ptr<AltruisticEntryMap>& altruisticNodes)
    : exchangeList_(std::move(exchangeList)), maxCycleSize_(maxCycleSize), chains_(altruisticNodes) {}

bool ExchangeRule::WithinLimits(const int32_t* path, std::size_t length) const {
    // With no altruistic node the path is a cycle, bounded by maxCycleSize_ unless that is 0 or
    // less. With one it is a chain, which is not bounded here. More than one is rejected.
    switch (chains_.AltruisticNodes(path, length)) {
        case 0:
            return maxCycleSize_ <= 0 || length <= static_cast<std::size_t>(maxCycleSize_);
        case 1:
            return true;
        default:
            return false;
    }
}

bool ExchangeRule::Holds(const int32_t* path, std::size_t length) const {
    // The cheap limit test runs first, so the exchange list is only asked about paths of allowed
    // size.
    return WithinLimits(path, length) && exchangeList_->CanExchange(path, length);
}
