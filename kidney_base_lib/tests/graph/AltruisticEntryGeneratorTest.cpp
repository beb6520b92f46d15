/*
 * Tests AltruisticEntryGenerator. Each case builds an InputData whose IdMapperManager has every
 * donor registered, together with one arc to patient 1000. It then runs Generate and compares only
 * the entries appended after the original ones. For every non-altruistic donor, the expected
 * result is one arc from its patient to each altruistic patient's node, with score 0, marked not
 * altruistic and carrying that donor's age. A missing donor age only matters when there is an
 * altruist to link to.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "graph/AltruisticEntryGenerator.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"

namespace {

// (source, recipient, donor, age) of the appended arcs, internal ids.
using Added = std::vector<std::tuple<int, int, int, int>>;

// Patient and donor are external ids; age and the altruistic flag go straight into the donor's
// PDPairEntry.
struct Donor {
    int patient, donor, age;
    bool altruistic;
};

// Registers the donors as a parser does (each with one arc to patient 1000)
// and returns the input.
std::shared_ptr<InputData> MakeInput(const std::vector<Donor>& donors) {
    // The manager hands out internal ids in first-seen order: a donor's patient gets its id from
    // AddPatientDonor before the arc's recipient 1000 gets one from AddEntry. The comments on the
    // cases show the resulting numbers.
    auto input = std::make_shared<InputData>();
    auto manager = std::make_shared<IdMapperManager>();
    input->SetIdMapperManager(manager);
    for (const auto& d : donors) {
        manager->AddPatientDonor(d.patient, d.donor, d.age);
        // The PDPairEntry arguments are source patient, donor, recipient, score, donor age and the
        // altruistic flag.
        auto entry = std::make_shared<PDPairEntry>(d.patient, d.donor, 1000, 5.0, d.age, d.altruistic);
        manager->AddEntry(entry);
        input->GetEntries()->push_back(entry);
    }
    return input;
}

// Returns the entries from index before onward as (source, recipient, donor, age) tuples. Along
// the way it checks that each has score 0 and is not altruistic.
Added AddedArcs(const InputData& input, size_t before) {
    Added added;
    const auto& entries = *input.GetEntries();
    for (size_t i = before; i < entries.size(); ++i) {
        const auto& e = *entries[i];
        EXPECT_DOUBLE_EQ(e.score, 0.0);
        EXPECT_FALSE(e.altruistic);
        added.emplace_back(e.source, e.recipient, e.donor, e.donorAge);
    }
    return added;
}

}  // namespace

TEST(AltruisticEntryGeneratorTest, AddsAnArcFromEveryPairDonorToEveryAltruisticNode) {
    const struct {
        const char* name;
        std::vector<Donor> donors;
        Added expected;
    } cases[] = {
        {"no altruistic donor", {{10, 1, 30, false}, {11, 2, 35, false}}, {}},
        // Internal patients: 10 -> 0, 1000 -> 1, 11 -> 2, 12 -> 3, 99 -> 4.
        {"three pairs, one altruist",
         {{10, 1, 30, false}, {11, 2, 35, false}, {12, 3, 50, false}, {99, 9, 60, true}},
         {{0, 4, 0, 30}, {2, 4, 1, 35}, {3, 4, 2, 50}}},
        // Patients: 10 -> 0, 1000 -> 1, 98 -> 2, 99 -> 3; donors 1 -> 0, 2 -> 1, 8 -> 2, 9 -> 3.
        {"two donors, two altruists",
         {{10, 1, 30, false}, {10, 2, 45, false}, {98, 8, 20, true}, {99, 9, 60, true}},
         {{0, 2, 0, 30}, {0, 3, 0, 30}, {0, 2, 1, 45}, {0, 3, 1, 45}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto input = MakeInput(c.donors);
        const size_t before = input->GetEntries()->size();
        AltruisticEntryGenerator().Generate(input);
        EXPECT_EQ(AddedArcs(*input, before), c.expected);
    }
}

TEST(AltruisticEntryGeneratorTest, DonorWithoutAgeStopsOnlyWhenAltruistsExist) {
    auto input = MakeInput({{10, 1, 30, false}});
    // With no altruist, no arc is built, so the missing ages are never looked up and nothing
    // throws.
    input->GetIdMapperManager()->GetDonorAges()->clear();
    EXPECT_NO_THROW(AltruisticEntryGenerator().Generate(input));

    input = MakeInput({{10, 1, 30, false}, {11, 2, 30, false}, {99, 9, 60, true}});
    // The key is an internal donor id. Internal donor 0 (external donor 1) keeps its age, so its
    // arc is appended before the lookup for internal donor 1 throws.
    input->GetIdMapperManager()->GetDonorAges()->erase(1);
    const size_t before = input->GetEntries()->size();
    try {
        AltruisticEntryGenerator().Generate(input);
        ADD_FAILURE() << "no error";
    } catch (const KidneyException& e) {
        EXPECT_STREQ(e.what(), "Donor 1 does not appear to have an age stored against it");
    }
    // Generate does not undo arcs it appended before throwing.
    EXPECT_EQ(input->GetEntries()->size(), before + 1);  // the arc of donor 0 stays
}
