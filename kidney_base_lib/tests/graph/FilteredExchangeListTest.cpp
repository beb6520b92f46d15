/*
 * Tests FilteredExchangeList. It is built from shared entry and id-manager pointers, and it keeps
 * removing participants whose arcs lead where no exchange can continue. It then numbers the
 * remaining patients again in walk order through the manager and rebuilds the donor and
 * patient-donor mappings from the remaining arcs. Results are compared in external ids, so the
 * checks hold whatever internal numbering the filter chooses.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graph/FilteredExchangeList.h"
#include "input/IdMapperManager.h"
#include "TestSupport.h"

namespace {

// Both members are shared pointers because the filtered list takes them that way and updates the
// manager in place.
struct Pool {
    std::shared_ptr<PDPairEntryList> entries = std::make_shared<PDPairEntryList>();
    std::shared_ptr<IdMapperManager> manager = std::make_shared<IdMapperManager>();
};

// External arcs (source, recipient), donor 100 + source, registered in order.
Pool MakePool(const std::vector<std::pair<int, int>>& arcs) {
    Pool pool;
    for (auto [source, recipient] : arcs) {
        pool.manager->AddPatientDonor(source, 100 + source, 40);
        auto entry = std::make_shared<PDPairEntry>(source, 100 + source, recipient, 1.0 + source, 40, false);
        pool.manager->AddEntry(entry);
        pool.entries->push_back(entry);
    }
    return pool;
}

// The remaining arcs as external (source, recipient) pairs, in walk order.
std::vector<std::pair<int, int>> External(ExchangeList& list, const IdMapperManager& manager) {
    std::vector<std::pair<int, int>> arcs;
    list.ResetEntryIterator();
    while (auto entry = list.NextEntry()) {
        arcs.emplace_back(manager.GetPatientMapper()->GetExternal(entry->source),
                          manager.GetPatientMapper()->GetExternal(entry->recipient));
    }
    return arcs;
}

}  // namespace

TEST(FilteredExchangeListTest, RemovesDeadEndsUntilEveryRecipientGivesOnward) {
    using Arcs = std::vector<std::pair<int, int>>;
    const struct {
        const char* name;
        Arcs arcs;
        Arcs remaining;
    } cases[] = {
        {"one dead end", {{10, 11}, {11, 10}, {11, 12}}, {{10, 11}, {11, 10}}},
        {"chain of dead ends", {{10, 11}, {11, 12}, {12, 13}}, {}},
        {"nothing to remove, yet numbered again",
         {{12, 11}, {11, 10}, {10, 11}, {11, 12}},
         {{12, 11}, {11, 12}, {11, 10}, {10, 11}}},
        {"dead end behind a cycle",
         {{10, 11}, {11, 10}, {11, 12}, {12, 13}, {13, 12}, {12, 14}},
         {{10, 11}, {11, 10}, {11, 12}, {12, 13}, {13, 12}}},
        {"dead end only reached from removed pairs", {{10, 11}, {11, 10}, {12, 13}, {13, 14}}, {{10, 11}, {11, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool = MakePool(c.arcs);
        FilteredExchangeList list(pool.entries, pool.manager);
        EXPECT_EQ(External(list, *pool.manager), c.remaining);
        // After filtering, the mapper holds exactly the remaining participants, and every
        // recipient still has outgoing matches.
        EXPECT_EQ(pool.manager->GetPatientMapper()->Size(), list.GetParticipantCount());
        for (int id : list.GetParticipants()) {
            for (const auto& arc : list.GetAdjacency(id)) {
                EXPECT_FALSE(list.HasNoMatches(arc.first));
            }
        }
    }
}

TEST(FilteredExchangeListTest, NumbersTheRemainingIdsAgainInWalkOrder) {
    LogCapture log;
    // Input numbering: 12 -> 0, 11 -> 1, 13 -> 2, 10 -> 3; 13 is a dead end.
    Pool pool = MakePool({{12, 11}, {11, 12}, {11, 13}, {10, 11}, {11, 10}});
    auto before = pool.entries->at(2);  // 11 -> 13, removed
    FilteredExchangeList list(pool.entries, pool.manager);
    // The log uses the id 13 had before renumbering, 2.
    EXPECT_TRUE(log.Has("DEBUG", "Removing participant 2"));
    auto patients = pool.manager->GetPatientMapper();
    EXPECT_EQ(patients->GetExternal(0), 12);
    EXPECT_EQ(patients->GetExternal(1), 11);
    EXPECT_EQ(patients->GetExternal(2), 10);
    // An id that is no longer mapped gives -1.
    EXPECT_EQ(patients->GetInternal(13), -1);
    EXPECT_EQ(list.GetEntryCount(), 4);
    EXPECT_EQ(pool.entries->size(), 5u);  // the input keeps the removed arc
    // The removed entry is not renumbered, so it still holds its old recipient index.
    EXPECT_EQ(before->recipient, 2);      // with its old indices
    // 13 is the score of arc 12 -> 11, that is 1 + 12.
    EXPECT_DOUBLE_EQ(list.GetMaxScore(), 13.0);
    // Donors and ages come from the remaining arcs.
    EXPECT_EQ(pool.manager->GetDonorMapper()->GetExternal(0), 112);
    EXPECT_EQ(*pool.manager->GetPatientDonors(), (PatientDonorMap{{0, {0}}, {1, {1}}, {2, {2}}}));
}
