#include "cycles/ExchangeRule.h"

#include "graph/ExchangeList.h"

ExchangeRule::ExchangeRule(std::shared_ptr<ExchangeList> exchangeList, int32_t maxCycleSize,
                           const std::shared_ptr<AltruisticEntryMap>& altruisticNodes)
    : exchangeList_(std::move(exchangeList)), maxCycleSize_(maxCycleSize) {
    if (altruisticNodes) {
        for (const auto& item : *altruisticNodes) {
            if (item.first < 0) continue;
            if (static_cast<std::size_t>(item.first) >= isAltruist_.size()) isAltruist_.resize(item.first + 1, 0);
            isAltruist_[static_cast<std::size_t>(item.first)] = 1;
        }
    }
}

bool ExchangeRule::WithinLimits(const int32_t* path, std::size_t length) const {
    if (maxCycleSize_ <= 0 || length <= static_cast<std::size_t>(maxCycleSize_)) {
        return true;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const int32_t member = path[i];
        if (member >= 0 && static_cast<std::size_t>(member) < isAltruist_.size() && isAltruist_[member]) {
            return true;
        }
    }
    return false;
}

bool ExchangeRule::Holds(const int32_t* path, std::size_t length) const {
    return WithinLimits(path, length) && exchangeList_->CanExchange(path, length);
}
