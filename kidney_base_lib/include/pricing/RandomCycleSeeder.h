#ifndef KIDNEY_RANDOM_CYCLE_SEEDER_H
#define KIDNEY_RANDOM_CYCLE_SEEDER_H

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "cycles/ColumnKey.h"
#include "pricing/RandomGenerator.h"
#include "pricing/Seeder.h"

// "random": many cycles and chains found by random walks.  A walk starts at
// a random participant and follows arcs (back into its own path when it
// can, else to a random recipient), keeping at most as many recent
// participants as a cycle (or, with an altruistic donor's node, a chain)
// may hold; it closes as soon as it returns to a participant on its path.
//
// How many walks: SeedCount.  Every closed path is checked (IsValidSeed)
// and dropped when it could be no column; a seed already in the seed list
// is not added again.  A walk that meets a dead end, or runs long without
// closing, is abandoned and tried again, at most 10 x the wanted count +
// 1000 times in one seeding, so a seeding always ends.
class RandomCycleSeeder : public Seeder {
public:
    // Seeds the run-time library's generator with the millisecond clock (or
    // a test's fixed seed: RandomSeed).
    RandomCycleSeeder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                      std::shared_ptr<AlgorithmContext> algorithmContext);
    ~RandomCycleSeeder() override = default;

    void Seed(CycleList& seeds) override;
    // The number of walks still wanted beside the given seeds.
    int32_t SeedCount(const CycleList& seeds) const;

    void SetRandomGenerator(std::shared_ptr<RandomGenerator> generator) { random_ = std::move(generator); }
    std::shared_ptr<RandomGenerator> GetRandomGenerator() const { return random_; }

private:
    // How a walk ended.
    enum class WalkEnd {
        Closed,     // back on its path: the walk's cycle is the closed part
        Emptied,    // making room for the next participant left no path
        Abandoned,  // a dead end, or too many steps without closing
    };
    // What became of a closed path.
    enum class SeedOutcome {
        Added,
        Invalid,   // no column: dropped
        Repeated,  // already a seed
    };
    using SeedKeys = std::unordered_set<ColumnKey, ColumnKey::Hasher>;
    struct Walk;

    int32_t Draw(int32_t count) { return random_->Next() % count; }
    // One walk; on Closed, walk.cycle holds the closed path.
    WalkEnd TakeWalk(Walk& walk);
    // Drops the oldest participant of the path; true when it was an
    // altruistic donor's node.
    bool DropOldest(Walk& walk) const;
    // Drops the path up to and including its altruistic donor's node.
    void DropChainStart(Walk& walk) const;
    // The recipients v may give to on a walk, in the exchange list's order;
    // empty when there are none.  Worked out once per participant for the
    // seeder's life (the exchange list does not change during a run).
    const std::vector<int32_t>& RecipientsOf(int32_t v, int32_t chainLength);
    // Drops the oldest participants until the path has room for v; dropping
    // the altruistic donor's node ends the chain.  False when nothing of the
    // path is left.
    bool MakeRoom(Walk& walk, bool altruist) const;
    // Back into the path where v gives to one of its participants (the
    // oldest first), else a random one of its recipients.
    int32_t NextParticipant(const Walk& walk, int32_t v, const std::vector<int32_t>& recipients);
    // Adds v to the path; an altruistic donor's node makes the path a chain.
    void AddToPath(Walk& walk, int32_t v, bool altruist) const;
    // Adds the closed path to the seeds unless it is no column or a seed
    // already.
    SeedOutcome AddSeed(const std::vector<int32_t>& cycle, SeedKeys& known, CycleList& seeds) const;

    std::shared_ptr<RandomGenerator> random_;
    int32_t participantCount_;
    // RecipientsOf, per participant, for chain length recipientsChainLength_.
    std::vector<std::vector<int32_t>> recipients_;
    std::vector<char> recipientsReady_;
    int32_t recipientsChainLength_ = -1;
};

#endif
