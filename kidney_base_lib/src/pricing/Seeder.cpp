/*
 * Shared base of the seeders: it holds the exchange data, a column generator built from the weight
 * config and altruistic entries, and an embedded counter limited by the maximum cycle size.
 * IsValidSeed checks a path of ids, then MakeEntry expands it into a column and counts it.
 */
#include "pricing/Seeder.h"

#include <algorithm>

#include "cycles/CycleEntry.h"
#include "frame/AlgorithmContext.h"
#include "graph/ExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"

namespace {

// Yields null when there is no id mapper manager.
std::shared_ptr<AltruisticEntryMap> AltruisticEntriesOf(const std::shared_ptr<InputData>& inputData) {
    const auto manager = inputData->GetIdMapperManager();
    return manager ? manager->GetAltruisticEntries() : nullptr;
}

}  // namespace

Seeder::Seeder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
               std::shared_ptr<AlgorithmContext> algorithmContext, std::string name)
    : exchangeList_(std::move(exchangeList)),
      inputData_(std::move(inputData)),
      algorithmContext_(std::move(algorithmContext)),
      generator_(inputData_->GetWeightConfig(), AltruisticEntriesOf(inputData_)),
      embeddedCounter_(exchangeList_, algorithmContext_->GetMaxCycleSize(), AltruisticEntriesOf(inputData_)),
      name_(std::move(name)) {}

Seeder::~Seeder() = default;

// A path is valid when no id repeats, each id gives to the next (last back to first) and it fits
// the cycle and chain limits. Example: [a, b, c] checks a→b, b→c and c→a. An empty path skips the
// loop and is judged by Fits alone.
bool Seeder::IsValidSeed(const std::vector<int32_t>& path) const {
    const std::size_t size = path.size();
    for (std::size_t i = 0; i < size; ++i) {
        if (std::find(path.begin() + static_cast<std::ptrdiff_t>(i) + 1, path.end(), path[i]) != path.end()) {
            return false;
        }
        if (!exchangeList_->IsCompatible(path[i], path[(i + 1) % size])) {
            return false;
        }
    }
    return generator_.Chains().Fits(path, algorithmContext_->GetMaxCycleSize(),
                                    algorithmContext_->GetAltruisticChainLength());
}

// Returns the first expanded column, or null when there is none or the generator ran out of time;
// the kept column is passed to the embedded counter.
std::shared_ptr<CycleEntry> Seeder::MakeEntry(const std::vector<int32_t>& path) const {
    const auto entries = generator_.ExpandPath(path, *exchangeList_);
    if (entries->empty() || generator_.TimeUp()) {
        return nullptr;
    }
    auto entry = entries->front();
    embeddedCounter_.Count(entry);
    return entry;
}
