/*
 * Expands a solution into the full list of cycles in out. Each solution entry and each of its
 * alternatives is numbered, listed and queued, and the queue is then worked through in order. For
 * a queued entry of three participants, the two-participant cycle behind each of its steps is
 * looked up or made, and is linked as a back arc. For every queued entry, each shorter sequence of
 * its participants that the rule allows is looked up or made, and is linked as an embedded cycle.
 * Made cycles longer than two are queued in turn.
 */
#include "cycles/CycleExpander.h"

#include <deque>
#include <set>
#include <vector>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleEntryGenerator.h"
#include "cycles/CycleHolder.h"
#include "cycles/ExchangeRule.h"
#include "frame/Log.h"
#include "graph/ExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"

namespace {

// Holds references to the caller's exchange list, generator, rule and output for one Expand call.
// holder and nextId carry ids across every entry it lists.
struct Expansion {
    const ExchangeList& exchangeList;
    const CycleEntryGenerator& generator;
    const ExchangeRule& rule;
    AllCyclesList& out;
    CycleHolder holder;
    std::deque<std::shared_ptr<CycleEntry>> queue;
    int32_t nextId = 1;

    // Ids are given in listing order starting at nextId. Each listed entry goes into both holder
    // and out, so later lookups by sequence can return it instead of making it again.
    void List(const std::shared_ptr<CycleEntry>& entry) {
        entry->SetId(nextId++);
        holder.Add(entry);
        out.AddCycle(entry);
    }

    // The entries of the closed sequence, each listed.
    std::shared_ptr<CycleList> Make(const std::vector<int32_t>& sequence) {
        auto entries = generator.ExpandPath(sequence, exchangeList);
        for (const auto& entry : *entries) {
            List(entry);
        }
        return entries;
    }

    void BackArcs(CycleEntry& entry) {
        std::vector<int32_t> x;
        entry.Participants().ToList(x);
        // Covers the steps x0→x1, x1→x2 and x2→x0, looking each pair up with its smaller
        // participant first. Needs exactly three participants, which Expand ensures.
        for (std::size_t i = 0; i < 3; ++i) {
            const int32_t a = x[i];
            const int32_t b = x[(i + 1) % 3];
            const std::vector<int32_t> pair{std::min(a, b), std::max(a, b)};
            if (const auto found = holder.Find(pair.data(), pair.size())) {
                entry.AddBackArc(a, b, found->Id());
            } else if (rule.Holds(pair)) {
                const auto made = Make(pair);
                if (!made->empty()) {
                    entry.AddBackArc(a, b, made->front()->Id());
                }
            }
        }
    }

    void Examine(CycleEntry& entry, const std::vector<int32_t>& sequence) {
        if (const auto found = holder.Find(sequence.data(), sequence.size())) {
            entry.AddEmbeddedCycle(found);
            return;
        }
        if (!rule.Holds(sequence)) {
            return;
        }
        const auto made = Make(sequence);
        if (made->empty()) {
            return;
        }
        entry.AddEmbeddedCycle(made->front());
        // Two-participant cycles are not queued, because Embedded and BackArcs do nothing for
        // them.
        if (sequence.size() > 2) {
            for (const auto& item : *made) {
                queue.push_back(item);
            }
        }
    }

    void Extend(CycleEntry& entry, const std::set<int32_t>& members, std::vector<int32_t>& sequence,
                std::size_t longest) {
        // members is ascending and only participants above sequence.front() are added, so each
        // sequence starts at its smallest participant while different orders of the rest stay
        // distinct. Example: members {2, 5, 9} with longest 2 give [2,5], [2,9] and [5,9].
        for (int32_t t : members) {
            if (t <= sequence.front() || std::find(sequence.begin(), sequence.end(), t) != sequence.end()) {
                continue;
            }
            sequence.push_back(t);
            Examine(entry, sequence);
            if (sequence.size() < longest) {
                Extend(entry, members, sequence, longest);
            }
            sequence.pop_back();
        }
    }

    void Embedded(CycleEntry& entry) {
        const auto size = static_cast<std::size_t>(entry.Size());
        if (size < 3) {
            return;
        }
        const std::set<int32_t> members(entry.Participants().begin(), entry.Participants().end());
        std::vector<int32_t> sequence;
        for (int32_t s : members) {
            sequence.assign(1, s);
            // longest is size - 1, so the entry's own participant set is never re-examined. Queued
            // cycles are therefore always smaller than the entry they came from, which lets the
            // queue run out.
            Extend(entry, members, sequence, size - 1);
        }
    }
};

}  // namespace

CycleExpander::CycleExpander(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                             int32_t maxCycleSize)
    : exchangeList_(std::move(exchangeList)), inputData_(std::move(inputData)), maxCycleSize_(maxCycleSize) {}

void CycleExpander::Expand(const CycleList& solution, AllCyclesList& out) {
    KLOG(DEBUG) << "Expanding cycles in the solution";
    const auto manager = inputData_->GetIdMapperManager();
    const CycleEntryGenerator generator(inputData_->GetWeightConfig(),
                                        manager ? manager->GetAltruisticEntries() : nullptr);
    const ExchangeRule rule(exchangeList_, maxCycleSize_, manager ? manager->GetAltruisticEntries() : nullptr);
    Expansion expansion{*exchangeList_, generator, rule, out, {}, {}, 1};
    for (const auto& entry : solution) {
        expansion.List(entry);
        expansion.queue.push_back(entry);
        for (const auto& alternative : entry->GetAlternatives()) {
            expansion.List(alternative);
            expansion.queue.push_back(alternative);
        }
    }
    // Entries made during this loop are appended to the same queue and processed here as well.
    while (!expansion.queue.empty()) {
        const auto entry = expansion.queue.front();
        expansion.queue.pop_front();
        if (entry->Size() == 3) {
            expansion.BackArcs(*entry);
        }
        expansion.Embedded(*entry);
    }
}
