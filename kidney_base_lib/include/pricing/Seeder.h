#ifndef KIDNEY_SEEDER_H
#define KIDNEY_SEEDER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coin/Deadline.h"
#include "cycles/CycleEntryGenerator.h"
#include "cycles/CycleList.h"
#include "cycles/EmbeddedCycleCounter.h"

class AlgorithmContext;
class CycleEntry;
class ExchangeList;
class InputData;

// A maker of start columns for column generation.  Each seeder appends its
// entries to the one seed list the pricing strategy hands to every seeder
// in turn.  Seeds are entries with internal ids, their weights set and
// their embedded cycles counted, and no id.
class Seeder {
public:
    Seeder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
           std::shared_ptr<AlgorithmContext> algorithmContext, std::string name);
    virtual ~Seeder();
    Seeder(const Seeder&) = delete;
    Seeder& operator=(const Seeder&) = delete;

    // Appends this seeder's entries to seeds.
    virtual void Seed(CycleList& seeds) = 0;

    void SetLastResult(std::shared_ptr<CycleList> result) { lastResult_ = std::move(result); }
    // When the run's time is up: a seeder that may run long stops seeding
    // then, also in the middle of one path's donor choices.  None by default.
    void SetDeadline(Deadline deadline) {
        deadline_ = deadline;
        generator_.SetDeadline(deadline);
    }
    const std::string& Name() const { return name_; }

    // Whether the closed path p0 -> p1 -> ... -> p0 can be a column: distinct
    // participants, every arc in the exchange list, and the shape of a
    // column under the run's limits (ChainRule::Fits: at least two
    // participants, at most one altruistic donor's node, at most the maximum
    // cycle size of participants for a cycle, the chain length + 1 for a
    // chain, none when the chain length is 0).
    bool IsValidSeed(const std::vector<int32_t>& path) const;

protected:
    // The lightest entry of the closed path with its embedded cycles
    // counted; empty when the path gives no entry or the deadline stopped
    // its expansion.
    std::shared_ptr<CycleEntry> MakeEntry(const std::vector<int32_t>& path) const;
    bool IsAltruist(int32_t id) const { return generator_.IsAltruisticNode(id); }
    bool PastDeadline() const { return deadline_.Expired(); }

    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<InputData> inputData_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
    CycleEntryGenerator generator_;
    EmbeddedCycleCounter embeddedCounter_;
    std::shared_ptr<CycleList> lastResult_;
    std::string name_;
    Deadline deadline_;
};

#endif
