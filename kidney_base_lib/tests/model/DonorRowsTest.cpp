// The rows of donors named for several patients.
#include <gtest/gtest.h>

#include <vector>

#include "frame/AlgorithmContext.h"
#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/EntrySet.h"
#include "cycles/PricingCycleStrategy.h"
#include "input/IdMapperManager.h"
#include "model/DonorRows.h"
#include "PoolBuilder.h"

namespace {

// Donor 10 is named for patients 1 and 2 and gives to 3 and 4; altruistic
// donor 90 gives to 1, so in the chain 90 -> 1 donor 10 gives to the
// waiting list.  Donor 20 is 2's second donor, named for 2 alone.
TEST(DonorRowsTest, EveryEntryInWhichTheSharedDonorGivesHasItsRow) {
    PoolBuilder pool;
    // Donor 10 is listed for patients 1 and 2, making it the one donor shared between patients.
    pool.Donor(10, 1, 40).Donor(10, 2, 40).Donor(20, 2, 50).Donor(30, 3, 40).Donor(40, 4, 40);
    pool.Donor(90, 900, 60, true);
    pool.Arc(10, 3, 50).Arc(10, 4, 50).Arc(20, 4, 10).Arc(30, 1, 50).Arc(40, 2, 50).Arc(90, 1, 5).Build();
    auto context = std::make_shared<AlgorithmContext>();
    context->SetMaxCycleSize(3);
    context->SetAltruisticChainLength(2);
    // Enumerates cycles up to size 3 and chains up to length 2: the entries whose rows are checked
    // below.
    const auto all = PricingCycleStrategy(pool.list, pool.input, context).GetAllCycles();
    const auto manager = pool.input->GetIdMapperManager();
    const int shared = manager->GetDonorMapper()->GetInternal(10);

    const DonorRows rows(manager);
    // Only donor 10 is named for more than one patient, so there is exactly one row, row 0. Donor
    // 20 and the invalid id -1 both map to -1.
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.DonorOfRow(0), shared);
    EXPECT_EQ(rows.RowOfDonor(shared), 0);
    EXPECT_EQ(rows.RowOfDonor(manager->GetDonorMapper()->GetInternal(20)), -1);
    EXPECT_EQ(rows.RowOfDonor(-1), -1);

    // For each row, lists the indices of entries in which its donor gives; the loop below rebuilds
    // that list from FindDonor to compare.
    const auto columns = rows.ColumnsOfRows(*all);
    ASSERT_EQ(columns.size(), 1u);
    const double duals[] = {2.5};
    bool endsAChain = false;
    std::vector<int> expected;
    CycleList withShared;
    for (int i = 0; i < all->TotalNumberOfCycles(); ++i) {
        const auto entry = all->GetCycle(i);
        bool gives = false;
        for (auto it = entry->Participants().Begin(); it != entry->Participants().End(); it.Next()) {
            gives = gives || entry->FindDonor(*it) == shared;
        }
        EXPECT_EQ(rows.RowsOf(*entry), gives ? std::vector<int32_t>{0} : std::vector<int32_t>{}) << i;
        // Sum adds duals[row] for each row the entry uses: 2.5 when donor 10 gives, 0 otherwise.
        EXPECT_EQ(rows.Sum(*entry, duals), gives ? 2.5 : 0.0);
        if (gives) {
            expected.push_back(i);
            withShared.push_back(entry);
        }
        endsAChain = endsAChain || (gives && entry->AltruisticCycle() && entry->Size() == 2);
    }
    // Ensures a two-member chain in which the shared donor gives was among the enumerated entries.
    EXPECT_TRUE(endsAChain);
    EXPECT_EQ(columns[0], expected);
    ASSERT_GE(withShared.size(), 2u);
    EXPECT_FALSE(rows.UsesDonorTwice({withShared[0]}));
    // Two entries in which donor 10 gives would use it twice; one entry alone does not.
    EXPECT_TRUE(rows.UsesDonorTwice({withShared[0], withShared[1]}));
}

TEST(DonorRowsTest, NoRowsWhenEveryDonorIsNamedForOnePatient) {
    // Two donors for one patient, none for two.
    PoolBuilder pool;
    pool.Donor(10, 1, 40).Donor(11, 1, 50).Donor(20, 2, 40).Arc(10, 2, 5).Arc(11, 2, 5).Arc(20, 1, 5).Build();
    // Donors 10 and 11 both serve patient 1 only, so two donors for one patient make no row.
    EXPECT_TRUE(DonorRows(pool.input->GetIdMapperManager()).Empty());
    // A plain-text input: donor -1 on every arc.
    auto manager = std::make_shared<IdMapperManager>();
    // Both patients map to donor -1, which never becomes a row; a null manager also yields no
    // rows.
    manager->SetPatientDonors(std::make_shared<PatientDonorMap>(PatientDonorMap{{0, {-1}}, {1, {-1}}}));
    EXPECT_TRUE(DonorRows(manager).Empty());
    EXPECT_TRUE(DonorRows(nullptr).Empty());
}

}  // namespace
