#include "pricing/RandomCycleSeeder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <unordered_set>
#include <vector>

#include "cycles/ColumnKey.h"
#include "cycles/CycleEntry.h"
#include "frame/AlgorithmContext.h"
#include "frame/Log.h"
#include "frame/RandomSeederContext.h"
#include "graph/ExchangeList.h"

RandomCycleSeeder::RandomCycleSeeder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                                     std::shared_ptr<AlgorithmContext> algorithmContext)
    : Seeder(exchangeList, std::move(inputData), std::move(algorithmContext), "random"),
      random_(std::make_shared<RandomGenerator>()),
      participantCount_(exchangeList->GetParticipantCount()) {
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    std::srand(static_cast<unsigned>(ticks));
}

int32_t RandomCycleSeeder::SeedCount(const CycleList& seeds) const {
    const auto made = static_cast<int32_t>(seeds.size());
    if (algorithmContext_->fixedRandomSeedCount != -1) {
        return algorithmContext_->fixedRandomSeedCount - made;
    }
    const auto context = algorithmContext_->GetRandomSeederContext();
    if (context) {
        for (const auto& limit : context->limits) {
            if (limit.first > exchangeList_->GetParticipantCount()) {
                return limit.second == 0 ? 0 : limit.second - made;
            }
        }
    }
    return algorithmContext_->GetMaxRandomSeeds() - made;
}

void RandomCycleSeeder::Seed(CycleList& seeds) {
    if (seeds.empty()) {
        KLOG(WARNING) << "No random seed generation. To use you must have at seeded with at least one other cycle "
                         "before calling";
        return;
    }
    const int32_t wanted = SeedCount(seeds);
    if (wanted <= 0 || participantCount_ <= 0) {
        return;
    }
    const int32_t maxCycle = algorithmContext_->GetMaxCycleSize();
    const int32_t chainLength = algorithmContext_->GetAltruisticChainLength();
    const int64_t maxAbandoned = 10 * static_cast<int64_t>(wanted) + 1000;
    // A walk that has not closed after this many steps is going round a
    // cycle longer than its path may hold.
    const int32_t maxSteps = 50 * std::max<int32_t>(std::max(maxCycle, chainLength + 1), 2);

    std::unordered_set<ColumnKey, ColumnKey::Hasher> known;
    for (const auto& seed : seeds) {
        known.insert(ColumnKey(*seed));
    }
    std::deque<int32_t> path;
    std::vector<int32_t> cycle;
    std::vector<int32_t> recipients;
    // The path holds a handful of ids: searching it beats any index.
    auto onPath = [&](int32_t id) { return std::find(path.begin(), path.end(), id) != path.end(); };
    auto popFront = [&]() -> bool {
        const int32_t id = path.front();
        path.pop_front();
        return IsAltruist(id);
    };

    int32_t made = 0;
    int64_t abandoned = 0;
    int64_t invalid = 0;
    int64_t repeated = 0;
    int64_t walks = 0;
    while (made < wanted && abandoned < maxAbandoned) {
        if (++walks % 1024 == 0 && PastDeadline()) {
            KLOG(DEBUG) << "RandomCycleSeeder stopped: the run's time is up";
            break;
        }
        int32_t limit = maxCycle;
        bool chain = false;
        int32_t v = Draw(participantCount_);
        path.clear();
        bool walking = true;
        for (int32_t step = 0; walking; ++step) {
            if (step >= maxSteps) {
                ++abandoned;
                break;
            }
            if (onPath(v)) {
                // Closed: the cycle is the path from v on.
                cycle.clear();
                bool inCycle = false;
                for (int32_t id : path) {
                    inCycle = inCycle || id == v;
                    if (inCycle) {
                        cycle.push_back(id);
                    }
                }
                ++made;
                if (!IsValidSeed(cycle)) {
                    ++invalid;
                } else if (auto entry = MakeEntry(cycle)) {
                    if (known.insert(ColumnKey(*entry)).second) {
                        seeds.push_back(entry);
                    } else {
                        ++repeated;
                    }
                } else {
                    ++invalid;
                }
                break;
            }
            const bool altruist = IsAltruist(v);
            if (chain && altruist) {
                // A second altruistic donor: drop everything up to the first.
                while (!path.empty() && !popFront()) {
                }
                chain = false;
                limit = maxCycle;
            }
            if (exchangeList_->HasNoMatches(v)) {
                ++abandoned;
                break;
            }
            const auto& table = exchangeList_->GetAdjacency(v);
            recipients.clear();
            for (const auto& arc : table) {
                if (arc.first != v && (chainLength > 0 || !IsAltruist(arc.first))) {
                    recipients.push_back(arc.first);
                }
            }
            if (recipients.empty()) {
                ++abandoned;
                break;
            }
            int32_t lim = altruist ? chainLength + 1 : limit;
            if (static_cast<int32_t>(path.size()) >= lim) {
                while (!path.empty() && static_cast<int32_t>(path.size()) >= lim) {
                    if (popFront()) {
                        chain = false;
                        limit = maxCycle;
                        lim = altruist ? chainLength + 1 : limit;
                    }
                }
                if (path.empty()) {
                    ++made;
                    break;
                }
            }
            int32_t w = -1;
            for (int32_t id : path) {
                if (exchangeList_->IsCompatible(v, id) && (chainLength > 0 || !IsAltruist(id))) {
                    w = id;
                    break;
                }
            }
            if (w == -1) {
                w = recipients[static_cast<std::size_t>(Draw(static_cast<int32_t>(recipients.size())))];
            }
            path.push_back(v);
            if (chain || altruist) {
                chain = true;
                limit = chainLength > 0 ? chainLength + 1 : 0;
            }
            v = w;
        }
    }
    path.clear();
    KLOG(DEBUG) << "RandomCycleSeeder produced " << wanted << " seeds";
    if (invalid > 0 || repeated > 0 || abandoned > 0) {
        KLOG(DEBUG) << "RandomCycleSeeder dropped " << invalid << " invalid and " << repeated
                    << " repeated seeds and abandoned " << abandoned << " walks";
    }
    if (made < wanted) {
        KLOG(DEBUG) << "RandomCycleSeeder stopped after " << abandoned << " abandoned walks";
    }
}
