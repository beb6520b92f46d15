/*
 * Finds one cycle entry through a given start node that avoids a set of used nodes, trying
 * three-node closed paths before two-node ones. Each candidate path must pass the chain rule's
 * Fits and a compatibility check from its last node back to start before the generator expands it.
 * MakeEntry keeps only the first expansion and counts it in the embedded counter. Once the
 * generator has timed out, FindCycle returns null.
 */
#include "pricing/DepthFirstRepository.h"

#include "cycles/CycleEntry.h"
#include "frame/AlgorithmContext.h"
#include "graph/ExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"

namespace {

std::shared_ptr<AltruisticEntryMap> AltruisticEntriesOf(const std::shared_ptr<InputData>& inputData) {
    const auto manager = inputData->GetIdMapperManager();
    return manager ? manager->GetAltruisticEntries() : nullptr;
}

}  // namespace

DepthFirstRepository::DepthFirstRepository(std::shared_ptr<ExchangeList> exchangeList,
                                           std::shared_ptr<InputData> inputData,
                                           std::shared_ptr<AlgorithmContext> algorithmContext)
    : exchangeList_(std::move(exchangeList)),
      inputData_(std::move(inputData)),
      algorithmContext_(std::move(algorithmContext)),
      generator_(inputData_->GetWeightConfig(), AltruisticEntriesOf(inputData_)),
      embeddedCounter_(exchangeList_, algorithmContext_->GetMaxCycleSize(), AltruisticEntriesOf(inputData_)) {}

// Returns null when the path expands to nothing or the generator ran out of time.
std::shared_ptr<CycleEntry> DepthFirstRepository::MakeEntry(const std::vector<int32_t>& path) const {
    const auto entries = generator_.ExpandPath(path, *exchangeList_);
    if (entries->empty() || generator_.TimeUp()) {
        return nullptr;
    }
    auto entry = entries->front();
    embeddedCounter_.Count(entry);
    return entry;
}

std::shared_ptr<CycleEntry> DepthFirstRepository::FindCycle(int32_t start,
                                                            const std::unordered_set<int32_t>& used) const {
    if (generator_.TimeUp()) {
        return nullptr;
    }
    const int32_t maxCycle = algorithmContext_->GetMaxCycleSize();
    const int32_t chainLength = algorithmContext_->GetAltruisticChainLength();
    // start is refused when it is already used, when it is an altruist while chains are off, or
    // when it has no matches.
    if (used.count(start) != 0 || (IsAltruist(start) && chainLength == 0) || exchangeList_->HasNoMatches(start)) {
        return nullptr;
    }
    // A closed path within the limits, as every column keeps them: one
    // altruistic donor's node at most, at the start of its chain.
    const ChainRule& chains = generator_.Chains();
    const auto& recipients = exchangeList_->GetAdjacency(start);
    // An altruist is usable only when chains are allowed.
    auto usable = [&](int32_t a) { return used.count(a) == 0 && (!IsAltruist(a) || chainLength > 0); };
    // The three-node pass runs only when cycles of 3 are allowed. It returns the first path, in
    // adjacency order, that fits and expands.
    if (maxCycle >= 3) {
        for (const auto& arc : recipients) {
            const int32_t a = arc.first;
            if (!usable(a) || a == start || exchangeList_->HasNoMatches(a)) {
                continue;
            }
            for (const auto& next : exchangeList_->GetAdjacency(a)) {
                const int32_t b = next.first;
                // Here b is checked only against start, a and used; Fits then judges the whole
                // path.
                if (b == start || b == a || used.count(b) != 0) {
                    continue;
                }
                const int32_t path[3] = {start, a, b};
                if (chains.Fits(path, 3, maxCycle, chainLength) && exchangeList_->IsCompatible(b, start)) {
                    auto entry = MakeEntry({start, a, b});
                    if (entry) {
                        return entry;
                    }
                }
            }
        }
    }
    // The two-node pass follows whether or not three-node paths were tried, and Fits decides
    // whether 2 nodes are within the limits.
    for (const auto& arc : recipients) {
        const int32_t a = arc.first;
        if (!usable(a) || a == start) {
            continue;
        }
        const int32_t path[2] = {start, a};
        if (chains.Fits(path, 2, maxCycle, chainLength) && exchangeList_->IsCompatible(a, start)) {
            auto entry = MakeEntry({start, a});
            if (entry) {
                return entry;
            }
        }
    }
    // Returns null when no path of 2 or 3 nodes both fits and expands.
    return nullptr;
}
