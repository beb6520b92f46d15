/*
 * Adds random columns to seeds by random walks over the compatibility graph. Seed works out how
 * many are wanted and keeps the keys of existing seeds to drop duplicates. It then repeats
 * TakeWalk until enough walks finish or too many are abandoned. A Walk keeps its path as a deque
 * trimmed from the front by MakeRoom and DropChainStart. That holds the path within the cycle
 * limit, or the chain limit once an altruist is on it. Closed cycles go through IsValidSeed and
 * MakeEntry before being kept.
 */
#include "pricing/RandomCycleSeeder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <vector>

#include "cycles/CycleEntry.h"
#include "frame/AlgorithmContext.h"
#include "frame/Log.h"
#include "frame/RandomSeederContext.h"
#include "graph/ExchangeList.h"
#include "pricing/RandomSeed.h"

// Seeds std::rand from the steady clock in milliseconds, unless a fixed seed was set through
// RandomSeed.
RandomCycleSeeder::RandomCycleSeeder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                                     std::shared_ptr<AlgorithmContext> algorithmContext)
    : Seeder(exchangeList, std::move(inputData), std::move(algorithmContext), "random"),
      random_(std::make_shared<RandomGenerator>()),
      participantCount_(exchangeList->GetParticipantCount()) {
    const auto ticks =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    RandomSeed::Plant(static_cast<unsigned>(ticks));
}

// A fixed count wins: 100 with 30 seeds gives 70. Otherwise the first limit whose participant
// threshold exceeds the exchange size applies, where 0 means no seeds. With no such limit, the
// maximum number of random seeds applies. A negative result makes Seed stop.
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

// The walk's settings, its path and the scratch of every walk.
struct RandomCycleSeeder::Walk {
    int32_t maxCycle = 0;
    int32_t chainLength = 0;
    // A walk that has not closed after this many steps is going round a
    // cycle longer than its path may hold.
    int32_t maxSteps = 0;
    // The most participants the path may hold before the next one is added;
    // chain: the path holds an altruistic donor's node.
    int32_t limit = 0;
    bool chain = false;
    std::deque<int32_t> path;
    std::vector<int32_t> cycle;  // the closed part of the path
};

// Needs existing seeds, which also prime the known keys.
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
    Walk walk;
    walk.maxCycle = algorithmContext_->GetMaxCycleSize();
    walk.chainLength = algorithmContext_->GetAltruisticChainLength();
    // Example: max cycle 3 and chain length 2 give 50 × max(3, 3, 2) = 150 steps.
    walk.maxSteps = 50 * std::max<int32_t>(std::max(walk.maxCycle, walk.chainLength + 1), 2);
    // Example: 20 wanted allow 10 × 20 + 1000 = 1200 abandoned walks.
    const int64_t maxAbandoned = 10 * static_cast<int64_t>(wanted) + 1000;

    SeedKeys known;
    for (const auto& seed : seeds) {
        known.insert(ColumnKey(*seed));
    }
    int32_t made = 0;
    int64_t abandoned = 0;
    int64_t invalid = 0;
    int64_t repeated = 0;
    int64_t walks = 0;
    while (made < wanted && abandoned < maxAbandoned) {
        // The deadline is checked only every 1024th walk, to keep the clock reads cheap.
        if (++walks % 1024 == 0 && PastDeadline()) {
            KLOG(DEBUG) << "RandomCycleSeeder stopped: the run's time is up";
            break;
        }
        switch (TakeWalk(walk)) {
            case WalkEnd::Abandoned:
                ++abandoned;
                break;
            case WalkEnd::Emptied:
                // Emptied and Closed walks both count toward made, whatever AddSeed then decides.
                ++made;
                break;
            case WalkEnd::Closed:
                ++made;
                switch (AddSeed(walk.cycle, known, seeds)) {
                    case SeedOutcome::Added:
                        break;
                    case SeedOutcome::Invalid:
                        ++invalid;
                        break;
                    case SeedOutcome::Repeated:
                        ++repeated;
                        break;
                }
                break;
        }
    }
    KLOG(DEBUG) << "RandomCycleSeeder produced " << wanted << " seeds";
    if (invalid > 0 || repeated > 0 || abandoned > 0) {
        KLOG(DEBUG) << "RandomCycleSeeder dropped " << invalid << " invalid and " << repeated
                    << " repeated seeds and abandoned " << abandoned << " walks";
    }
    if (made < wanted) {
        KLOG(DEBUG) << "RandomCycleSeeder stopped after " << abandoned << " abandoned walks";
    }
}

// From a random participant v, each step either closes the path (v is on
// it already) or adds v to it and moves on to the participant v gives to.
RandomCycleSeeder::WalkEnd RandomCycleSeeder::TakeWalk(Walk& walk) {
    // Each walk starts outside a chain, with the cycle limit.
    walk.limit = walk.maxCycle;
    walk.chain = false;
    int32_t v = Draw(participantCount_);
    walk.path.clear();
    for (int32_t step = 0; step < walk.maxSteps; ++step) {
        // The path holds a handful of ids: searching it beats any index.
        const auto closing = std::find(walk.path.begin(), walk.path.end(), v);
        if (closing != walk.path.end()) {
            // Closed: the cycle is the path from v on.
            walk.cycle.assign(closing, walk.path.end());
            return WalkEnd::Closed;
        }
        const bool altruist = IsAltruist(v);
        // A second altruist cannot extend a chain, so the path is cut back past the first one.
        if (walk.chain && altruist) {
            DropChainStart(walk);
        }
        const std::vector<int32_t>& recipients = RecipientsOf(v, walk.chainLength);
        // A participant with no usable recipient ends the walk.
        if (recipients.empty()) {
            return WalkEnd::Abandoned;
        }
        if (!MakeRoom(walk, altruist)) {
            return WalkEnd::Emptied;
        }
        // Picked before v joins the path, so v cannot pick itself off the path.
        const int32_t next = NextParticipant(walk, v, recipients);
        AddToPath(walk, v, altruist);
        v = next;
    }
    return WalkEnd::Abandoned;
}

// Returns whether the dropped id was an altruist, so the caller knows a chain has left the path.
bool RandomCycleSeeder::DropOldest(Walk& walk) const {
    const int32_t id = walk.path.front();
    walk.path.pop_front();
    return IsAltruist(id);
}

// A second altruistic donor: drop everything up to the first.
void RandomCycleSeeder::DropChainStart(Walk& walk) const {
    // Pops until an altruist has been dropped or the path is empty.
    while (!walk.path.empty() && !DropOldest(walk)) {
    }
    walk.chain = false;
    walk.limit = walk.maxCycle;
}

// Caches each participant's recipients, computed on first use. The whole cache is rebuilt when
// chainLength differs from the last call. Self-arcs are left out, and altruists too when chains
// are off. Ids past the cache grow it.
const std::vector<int32_t>& RandomCycleSeeder::RecipientsOf(int32_t v, int32_t chainLength) {
    if (chainLength != recipientsChainLength_) {
        recipients_.assign(static_cast<std::size_t>(participantCount_), {});
        recipientsReady_.assign(static_cast<std::size_t>(participantCount_), 0);
        recipientsChainLength_ = chainLength;
    }
    const auto vi = static_cast<std::size_t>(v);
    if (vi >= recipients_.size()) {
        recipients_.resize(vi + 1);
        recipientsReady_.resize(vi + 1, 0);
    }
    std::vector<int32_t>& recipients = recipients_[vi];
    if (!recipientsReady_[vi]) {
        recipientsReady_[vi] = 1;
        if (!exchangeList_->HasNoMatches(v)) {
            for (const auto& arc : exchangeList_->GetAdjacency(v)) {
                if (arc.first != v && (chainLength > 0 || !IsAltruist(arc.first))) {
                    recipients.push_back(arc.first);
                }
            }
        }
    }
    return recipients;
}

// The limit is chainLength+1 when v is an altruist, else the walk's limit. Oldest ids are dropped
// until the path is below it, and dropping an altruist ends the chain and restores the cycle
// limit. Example: cycle limit 3, path [a, b, c] and a non-altruist v drop a. Returns false only
// when the path empties, as it does when the limit is 0.
bool RandomCycleSeeder::MakeRoom(Walk& walk, bool altruist) const {
    int32_t lim = altruist ? walk.chainLength + 1 : walk.limit;
    if (static_cast<int32_t>(walk.path.size()) < lim) {
        return true;
    }
    while (!walk.path.empty() && static_cast<int32_t>(walk.path.size()) >= lim) {
        if (DropOldest(walk)) {
            walk.chain = false;
            walk.limit = walk.maxCycle;
            lim = altruist ? walk.chainLength + 1 : walk.limit;
        }
    }
    return !walk.path.empty();
}

// Prefers the first path member that v gives to, so the next step closes a cycle. Otherwise it
// draws a random recipient; the caller has already ensured there is at least one.
int32_t RandomCycleSeeder::NextParticipant(const Walk& walk, int32_t v, const std::vector<int32_t>& recipients) {
    for (int32_t id : walk.path) {
        if (exchangeList_->IsCompatible(v, id) && (walk.chainLength > 0 || !IsAltruist(id))) {
            return id;
        }
    }
    return recipients[static_cast<std::size_t>(Draw(static_cast<int32_t>(recipients.size())))];
}

// Once the path holds an altruist, the limit becomes chainLength+1, or 0 when chains are off.
void RandomCycleSeeder::AddToPath(Walk& walk, int32_t v, bool altruist) const {
    walk.path.push_back(v);
    if (walk.chain || altruist) {
        walk.chain = true;
        walk.limit = walk.chainLength > 0 ? walk.chainLength + 1 : 0;
    }
}

// Duplicates are judged by ColumnKey, which also covers the seeds present before the walks.
RandomCycleSeeder::SeedOutcome RandomCycleSeeder::AddSeed(const std::vector<int32_t>& cycle, SeedKeys& known,
                                                          CycleList& seeds) const {
    if (!IsValidSeed(cycle)) {
        return SeedOutcome::Invalid;
    }
    auto entry = MakeEntry(cycle);
    if (!entry) {
        return SeedOutcome::Invalid;
    }
    if (!known.insert(ColumnKey(*entry)).second) {
        return SeedOutcome::Repeated;
    }
    seeds.push_back(std::move(entry));
    return SeedOutcome::Added;
}
