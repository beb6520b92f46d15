/*
 * Checks how IdMapper pairs internal indexes with external ids, how PDPairEntry compares, and how
 * IdMapperManager overwrites entries with internal patient and donor indexes. AddEntry and
 * AddPatientDonor fill the shared mappers, the per-patient donor sets and the donor ages.
 * BeginRemap, RemapEntry and EndRemap then renumber only the entries passed between them, and
 * rebuild those shared containers in place. RemapEntry is refused unless BeginRemap came first.
 */
#include <gtest/gtest.h>

#include "input/IdMapper.h"
#include "input/IdMapperManager.h"
#include "frame/KidneyException.h"
#include "input/PDPairEntry.h"

namespace {

// Takes ids as (source, recipient, donor) but passes them to the PDPairEntry constructor as
// (source, donor, recipient, score 1.0, age, altruistic), so the tests below never use the
// constructor's order.
PDPairEntryPtr Arc(int source, int recipient, int donor, bool altruistic = false, int age = 40) {
    return std::make_shared<PDPairEntry>(source, donor, recipient, 1.0, age, altruistic);
}

// Reads the ids an entry holds after the manager has replaced them with internal indexes.
void ExpectIds(const PDPairEntry& e, int source, int recipient, int donor) {
    EXPECT_EQ(e.source, source);
    EXPECT_EQ(e.recipient, recipient);
    EXPECT_EQ(e.donor, donor);
}

}  // namespace

TEST(IdMapperTest, GetExternalAnswersMinusOneBeyondTheNextIndex) {
    IdMapper mapper;
    mapper.Add(0, 10);
    mapper.Add(1, 20);
    mapper.Add(2, 30);
    EXPECT_EQ(mapper.GetExternal(2), 30);
    // With three pairs added, index 3 is one past the last and answers itself, while 4 and -1 fall
    // outside and give -1.
    EXPECT_EQ(mapper.GetExternal(3), 3);  // equal to the count: the index itself
    EXPECT_EQ(mapper.GetExternal(4), -1);
    EXPECT_EQ(mapper.GetExternal(-1), -1);
    EXPECT_EQ(mapper.GetInternal(20), 1);
    EXPECT_EQ(mapper.GetInternal(99), -1);
    // -1 counts as a known external id although it was never added.
    EXPECT_TRUE(mapper.ContainsExternal(-1));
    EXPECT_FALSE(mapper.ContainsExternal(99));
}

TEST(IdMapperTest, AddReplacesBothDirections) {
    IdMapper mapper;
    mapper.Add(0, 10);
    mapper.Add(0, 11);
    EXPECT_EQ(mapper.GetExternal(0), 11);
    EXPECT_EQ(mapper.GetInternal(11), 0);
    // Re-adding index 0 points it at 11 but leaves 10 mapping to 0, so both external ids lead back
    // to one index.
    EXPECT_EQ(mapper.GetInternal(10), 0);  // the old key stays
}

TEST(PDPairEntryTest, EqualsComparesScoresWithinRelativeTolerance) {
    PDPairEntry a(1, 2, 3, 100.0, 40, false);
    PDPairEntry b = a;
    // A difference of 1e-7 on 100 is inside the tolerance, while 0.001 on 100 is not.
    b.score = 100.0 + 1e-7;
    EXPECT_TRUE(a.Equals(b));
    b.score = 100.001;
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.altruistic = true;
    EXPECT_FALSE(a.Equals(b));
    PDPairEntry zero(1, 2, 3, 0.0, 40, false);
    // Two zero scores still compare equal under the relative tolerance.
    EXPECT_TRUE(zero.Equals(PDPairEntry(1, 2, 3, 0.0, 40, false)));
}

TEST(IdMapperManagerTest, AddEntryNumbersSourceThenRecipientThenDonor) {
    IdMapperManager manager;
    auto first = Arc(10, 20, 5);
    auto second = Arc(20, 10, 7);
    manager.AddEntry(first);
    manager.AddEntry(second);
    // First arc: source 10 becomes patient 0, recipient 20 patient 1, donor 5 donor 0. The second
    // reuses 20 -> 1 and 10 -> 0 and numbers donor 7 as 1.
    ExpectIds(*first, 0, 1, 0);
    ExpectIds(*second, 1, 0, 1);
    EXPECT_EQ(manager.GetPatientMapper()->GetExternal(0), 10);
    EXPECT_EQ(manager.GetDonorMapper()->GetExternal(1), 7);
}

TEST(IdMapperManagerTest, DonorMinusOneIsNeverNumbered) {
    IdMapperManager manager;
    auto arc = Arc(3, 4, -1);
    manager.AddEntry(arc);
    ExpectIds(*arc, 0, 1, -1);
    // Here AddEntry leaves the per-patient donor sets and the ages empty.
    EXPECT_EQ(manager.GetDonorMapper()->Size(), 0);
    EXPECT_TRUE(manager.GetPatientDonors()->empty());
    EXPECT_TRUE(manager.GetDonorAges()->empty());
}

TEST(IdMapperManagerTest, LastArcOfAnAltruisticDonorIsKept) {
    IdMapperManager manager;
    auto first = Arc(100, 1, 9, true);
    auto second = Arc(100, 2, 9, true);
    manager.AddEntry(first);
    manager.AddEntry(second);
    // Both arcs share source 100, and the altruistic entries are keyed by internal source, so the
    // later arc replaces the earlier one.
    ASSERT_EQ(manager.GetAltruisticEntries()->size(), 1u);
    EXPECT_EQ(manager.GetAltruisticEntries()->at(0), second);
}

TEST(IdMapperManagerTest, AddPatientDonorCollectsDonorsAndKeepsTheLatestAge) {
    IdMapperManager manager;
    manager.AddPatientDonor(50, 1, 30);
    manager.AddPatientDonor(50, 2, 40);
    manager.AddPatientDonor(60, 2, 45);
    // Patient 50 -> 0 gets donors 1 -> 0 and 2 -> 1, and patient 60 -> 1 shares donor 1. That
    // donor's age goes from 40 to 45 on the later call.
    EXPECT_EQ(manager.GetPatientDonors()->at(0), (std::set<int>{0, 1}));
    EXPECT_EQ(manager.GetPatientDonors()->at(1), (std::set<int>{1}));
    EXPECT_EQ(*manager.GetDonorAges(), (DonorAgeMap{{0, 30}, {1, 45}}));
}

TEST(IdMapperManagerTest, AddPatientGivesAKnownIdAFurtherIndex) {
    IdMapperManager manager;
    manager.AddPatient(7);
    manager.AddPatient(7);
    // A second AddPatient of 7 gives it index 1 while index 0 still answers 7, as Add does for a
    // re-added pair.
    EXPECT_EQ(manager.GetPatientMapper()->GetInternal(7), 1);
    EXPECT_EQ(manager.GetPatientMapper()->GetExternal(0), 7);
    manager.AddDonor(3);
    EXPECT_EQ(manager.GetDonorMapper()->GetInternal(3), 0);
}

TEST(IdMapperManagerTest, RemapNumbersTheRemainingArcsAgainInWalkOrder) {
    IdMapperManager manager;
    manager.AddPatientDonor(10, 1, 30);
    manager.AddPatientDonor(20, 2, 40);
    manager.AddPatientDonor(30, 3, 50);
    auto dropped = Arc(10, 20, 1, false, 30);
    auto kept1 = Arc(30, 20, 3, false, 50);
    auto kept2 = Arc(20, 30, 2, false, 40);
    for (const auto& arc : {dropped, kept1, kept2}) manager.AddEntry(arc);
    auto containers = manager.GetPatientDonors();

    // AddPatientDonor numbered patients 10, 20, 30 as 0, 1, 2 and donors 1, 2, 3 as 0, 1, 2. Only
    // kept1 and kept2 pass through RemapEntry, so the dropped arc's patient 10 and donor 1 vanish
    // from the new numbering.
    manager.BeginRemap();
    manager.RemapEntry(kept1);
    manager.RemapEntry(kept2);
    manager.EndRemap();

    ExpectIds(*kept1, 0, 1, 0);  // 30 -> 0, 20 -> 1, donor 3 -> 0
    ExpectIds(*kept2, 1, 0, 1);
    auto patients = manager.GetPatientMapper();
    EXPECT_EQ(patients->Size(), 2);
    EXPECT_EQ(patients->GetInternal(10), -1);
    EXPECT_EQ(patients->GetExternal(0), 30);
    EXPECT_EQ(manager.GetDonorMapper()->GetInternal(1), -1);
    // The shared containers are rebuilt in place from the remaining arcs.
    EXPECT_EQ(containers, manager.GetPatientDonors());
    EXPECT_EQ(*containers, (PatientDonorMap{{0, {0}}, {1, {1}}}));
    // The ages come from the remapped arcs' donorAge: donor 3, now 0, at 50, and donor 2, now 1,
    // at 40.
    EXPECT_EQ(*manager.GetDonorAges(), (DonorAgeMap{{0, 50}, {1, 40}}));
    // New patients continue from the count.
    manager.AddPatient(99);
    // Two patients survived the remap, so the next index is 2.
    EXPECT_EQ(patients->GetInternal(99), 2);
}

TEST(IdMapperManagerTest, RemapOfPlainTextArcsFilesDonorMinusOne) {
    IdMapperManager manager;
    auto a = Arc(1, 2, -1, false, 30);
    auto b = Arc(2, 1, -1, false, 45);
    manager.AddEntry(a);
    manager.AddEntry(b);
    manager.BeginRemap();
    manager.RemapEntry(a);
    manager.RemapEntry(b);
    manager.EndRemap();
    // Without donor ids each patient files -1 as its donor, and the single age under -1 is the
    // last arc's, 45.
    EXPECT_EQ(*manager.GetPatientDonors(), (PatientDonorMap{{0, {-1}}, {1, {-1}}}));
    EXPECT_EQ(*manager.GetDonorAges(), (DonorAgeMap{{-1, 45}}));
}

TEST(IdMapperManagerTest, RemapFilesAltruisticArcsUnderTheirNewSource) {
    IdMapperManager manager;
    auto pair = Arc(1, 2, 5);
    auto altruistic = Arc(2147483647, 1, 9, true);
    manager.AddEntry(pair);
    manager.AddEntry(altruistic);
    manager.BeginRemap();
    // Only the altruistic arc is remapped, so its source becomes patient 0 and the pair from 1 to
    // 2 drops out.
    manager.RemapEntry(altruistic);
    manager.EndRemap();
    ASSERT_EQ(manager.GetAltruisticEntries()->size(), 1u);
    EXPECT_EQ(manager.GetAltruisticEntries()->begin()->first, 0);
    EXPECT_EQ(manager.GetPatientMapper()->GetExternal(0), 2147483647);
}

TEST(IdMapperManagerTest, RemapEntryWithoutBeginRemapRaises) {
    IdMapperManager manager;
    EXPECT_THROW(manager.RemapEntry(Arc(1, 2, 3)), KidneyException);
}
