/*
 * Builds participant-disjoint cycles greedily. Participants come in random order from
 * RandomIdList, and the repository is asked for a cycle through each that avoids every participant
 * already used. A found cycle marks all its participants used. The repository shares the seeder's
 * deadline.
 */
#include "pricing/MultiCycleSeeder.h"

#include <unordered_set>

#include "cycles/CycleEntry.h"
#include "graph/ExchangeList.h"

MultiCycleSeeder::MultiCycleSeeder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                                   std::shared_ptr<AlgorithmContext> algorithmContext)
    : Seeder(exchangeList, inputData, algorithmContext, "multi"),
      ids_(exchangeList->GetParticipantCount()),
      repository_(exchangeList, inputData, algorithmContext) {}

void MultiCycleSeeder::Seed(CycleList& seeds) {
    std::unordered_set<int32_t> used;
    repository_.SetDeadline(deadline_);
    // RandomIdList returns -1 once each id has been handed out, so each participant is tried once.
    for (int32_t id = ids_.Next(); id != -1; id = ids_.Next()) {
        // Cycles found before the deadline stay in seeds.
        if (PastDeadline()) {
            return;
        }
        auto entry = repository_.FindCycle(id, used);
        if (entry) {
            for (int32_t participant : entry->Participants()) {
                used.insert(participant);
            }
            seeds.push_back(entry);
        }
    }
}
