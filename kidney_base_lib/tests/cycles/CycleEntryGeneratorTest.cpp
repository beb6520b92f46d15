#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "cycles/ColumnKey.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleEntryGenerator.h"
#include "graph/ExchangeList.h"
#include "input/WeightConfig.h"
#include "test_support/ScopedMemoryLimit.h"

namespace {

// What a step that the deadline stops may allocate beyond the memory the
// process holds: far more than it takes (the process holds under 300 MB of
// address space in all), far less than the machine has, which a step that
// missed the deadline would fill within seconds.
constexpr std::size_t kMemoryAllowance = std::size_t{512} << 20;

PDPairEntryPtr Arc(int source, int recipient, int donor, double score, int age, bool altruistic = false) {
    return std::make_shared<PDPairEntry>(source, donor, recipient, score, age, altruistic);
}

CycleEntryGenerator Generator(std::shared_ptr<AltruisticEntryMap> altruists = nullptr) {
    return CycleEntryGenerator(std::make_shared<WeightConfig>(),
                               altruists ? altruists : std::make_shared<AltruisticEntryMap>());
}

std::vector<int32_t> Ids(const CycleEntry& entry) {
    std::vector<int32_t> ids;
    entry.Participants().ToList(ids);
    return ids;
}

}  // namespace

TEST(CycleEntryGeneratorTest, TransplantWeightOfTheDefaultConfiguration) {
    struct Case {
        int age;
        int nextAge;
        double score;
        double weight;
    };
    const std::vector<Case> cases = {
        {40, 50, 5.0, 1000 * (3 + 5.0) + 3600},  // d 10
        {40, 60, 0.0, 1000 * 3 + 2500},          // d 20: still DIF
        {40, 61, 0.0, 2401},                     // d 21: no DIF
        {20, 95, 1.5, 1000 * 1.5 + 25},          // d 75: TB grows again
        {50, 50, 0.25, 1000 * 3.25 + 4900},
        // Ages whose difference no 32-bit integer holds.
        {2147483647, -2147483647, 40.0, 1000 * 40.0 + (70 - 4294967294.0) * (70 - 4294967294.0)},
        {-2147483647 - 1, 2147483647, 0.0, (70 - 4294967295.0) * (70 - 4294967295.0)},
    };
    const auto generator = Generator();
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(generator.TransplantWeight(Arc(0, 1, 0, c.score, c.age), Arc(1, 0, 1, 9.0, c.nextAge)),
                         c.weight);
    }
    // Into an altruistic donor's node: the next arc is the altruistic donor's.
    EXPECT_EQ(generator.TransplantWeight(Arc(0, 1, 0, 5.0, 40), Arc(1, 0, 1, 9.0, 50, true)), 0.0);
}

TEST(CycleEntryGeneratorTest, ParametersComeFromTheWeightConfiguration) {
    auto config = std::make_shared<WeightConfig>();
    config->ageWeight = 10;
    config->overallFactor = 2;
    config->pointsForAgeDifferenceUnder = 5;
    config->maxAgeDiff = 8;
    config->ageFormulaFactor = 0.5;
    CycleEntryGenerator generator(config, std::make_shared<AltruisticEntryMap>());
    EXPECT_DOUBLE_EQ(generator.TransplantWeight(Arc(0, 1, 0, 1.0, 30), Arc(1, 0, 1, 0.0, 34)), 2 * 11.0 + 8.0);
}

TEST(CycleEntryGeneratorTest, AChainKeepsItsPartsAndWeighsNothingIntoItsNode) {
    auto altruists = std::make_shared<AltruisticEntryMap>();
    auto fromDonor = Arc(9, 2, 40, 7.0, 60, true);
    (*altruists)[9] = fromDonor;
    ExchangeList list(PDPairEntryList{fromDonor, Arc(2, 9, 20, 0.0, 50)});
    auto entries = Generator(altruists).ExpandPath({9, 2}, list);
    ASSERT_EQ(entries->size(), 1u);
    const CycleEntry& chain = *entries->front();
    EXPECT_TRUE(chain.AltruisticCycle());
    EXPECT_EQ(chain.AltruisticDonor(), 40);
    EXPECT_EQ(Ids(chain), (std::vector<int32_t>{2, 9}));
    EXPECT_EQ(chain.GetDonorFor(9), 40);
    EXPECT_DOUBLE_EQ(chain.CycleWeight(), 1000 * (3 + 7.0) + 3600);
    EXPECT_EQ(chain.GetAgeDifferencePoints(9, 2), 3.0);
    EXPECT_EQ(chain.GetTieBreaker(9, 2), 3600.0);
    EXPECT_EQ(chain.GetWeightBetween(9, 2), 7.0);
    // Looked up from the node's side the pair finds the same transplant;
    // the closing one is stored under (2, 9).
    EXPECT_EQ(chain.AllWeightParts().size(), 2u);
    for (const auto& parts : chain.AllWeightParts()) {
        if (parts.giver == 2) {
            EXPECT_EQ(parts.ageDifferencePoints, 0.0);
            EXPECT_EQ(parts.tieBreaker, 0.0);
            EXPECT_EQ(parts.weightBetween, 0.0);
        }
    }
}

TEST(CycleEntryGeneratorTest, ATwoCycleStoresBothTransplants) {
    ExchangeList list(PDPairEntryList{Arc(0, 1, 0, 5.0, 40), Arc(1, 0, 1, 6.0, 70)});
    auto entries = Generator().ExpandPath({0, 1}, list);
    ASSERT_EQ(entries->size(), 1u);
    const CycleEntry& cycle = *entries->front();
    EXPECT_FALSE(cycle.AltruisticCycle());
    EXPECT_EQ(cycle.AltruisticDonor(), -1);
    EXPECT_EQ(cycle.GetWeightBetween(0, 1), 5.0);
    EXPECT_EQ(cycle.AllWeightParts()[1].weightBetween, 6.0);  // under (1, 0)
    EXPECT_EQ(cycle.AllWeightParts()[0].tieBreaker, cycle.AllWeightParts()[1].tieBreaker);
    EXPECT_DOUBLE_EQ(cycle.CycleWeight(), 2 * 1600 + 1000 * 11.0);
}

TEST(CycleEntryGeneratorTest, DonorChoicesGiveAlternativesLightestFirst) {
    // Patient 0 has donors 1 (score 1) and 2 (score 0); both can give to 1.
    ExchangeList list(PDPairEntryList{Arc(0, 1, 1, 1.0, 40), Arc(0, 1, 2, 0.0, 40), Arc(1, 0, 3, 0.0, 40)});
    auto entries = Generator().ExpandPath({0, 1}, list);
    ASSERT_EQ(entries->size(), 2u);
    const auto& light = entries->at(0);
    const auto& heavy = entries->at(1);
    EXPECT_LT(light->CycleWeight(), heavy->CycleWeight());
    EXPECT_EQ(light->GetDonorFor(0), 2);
    EXPECT_EQ(heavy->GetDonorFor(0), 1);
    ASSERT_EQ(light->GetAlternatives().size(), 1u);
    EXPECT_EQ(light->GetAlternatives()[0], heavy);
    EXPECT_EQ(heavy->GetAlternatives()[0], light);
}

TEST(CycleEntryGeneratorTest, EqualWeightsKeepTheirOrderAmongAlternatives) {
    const auto generator = Generator();
    CycleEntryGenerator::EntriesByWeight byWeight;
    for (int i = 1; i <= 3; ++i) {
        byWeight.emplace(5.0, std::make_shared<CycleEntry>());
        std::prev(byWeight.end())->second->SetId(i);
    }
    byWeight.emplace(4.0, std::make_shared<CycleEntry>());
    byWeight.begin()->second->SetId(9);
    auto linked = generator.LinkAlternatives(byWeight);
    auto ids = [](const CycleList& list) {
        std::vector<int32_t> found;
        for (const auto& entry : list) {
            found.push_back(entry->Id());
        }
        return found;
    };
    EXPECT_EQ(ids(*linked), (std::vector<int32_t>{9, 1, 2, 3}));
    EXPECT_EQ(ids(linked->at(2)->GetAlternatives()), (std::vector<int32_t>{9, 1, 3}));
    EXPECT_EQ(linked->at(2)->GetAlternatives()[1], linked->at(1));
}

TEST(CycleEntryGeneratorTest, AlternativesLiveAsLongAsOneOfThemIsHeld) {
    ExchangeList list(PDPairEntryList{Arc(0, 1, 1, 1.0, 40), Arc(0, 1, 2, 0.0, 40), Arc(1, 0, 3, 0.0, 40)});
    auto entries = Generator().ExpandPath({0, 1}, list);
    std::weak_ptr<CycleEntry> light = entries->at(0);
    std::shared_ptr<CycleEntry> heavy = entries->at(1);
    entries.reset();
    ASSERT_FALSE(light.expired());  // held through its alternative
    CycleEntry copy(*heavy);
    heavy.reset();
    ASSERT_FALSE(light.expired());  // and through a copy's alternatives
    EXPECT_EQ(copy.GetAlternatives().at(0), light.lock());
    auto clone = copy.Clone();
    copy = CycleEntry();
    EXPECT_EQ(clone->GetAlternatives().size(), 1u);
    clone.reset();
    EXPECT_TRUE(light.expired());  // nothing holds the group any more: no cycle keeps it
}

TEST(CycleEntryGeneratorTest, ADonorNeverGivesTwiceInOneEntry) {
    // Donor 5 gives on behalf of patients 0 and 1; patient 1 also has donor 6.
    ExchangeList list(PDPairEntryList{Arc(0, 1, 5, 0.0, 40), Arc(1, 0, 5, 0.0, 40), Arc(1, 0, 6, 0.0, 40)});
    auto entries = Generator().ExpandPath({0, 1}, list);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front()->GetDonorFor(1), 6);
    EXPECT_TRUE(entries->front()->GetAlternatives().empty());

    ExchangeList only(PDPairEntryList{Arc(0, 1, 5, 0.0, 40), Arc(1, 0, 5, 0.0, 40)});
    EXPECT_TRUE(Generator().ExpandPath({0, 1}, only)->empty());
    // Without donor ids (-1) nothing counts as a repeat.
    ExchangeList anonymous(PDPairEntryList{Arc(0, 1, -1, 0.0, 40), Arc(1, 0, -1, 0.0, 40)});
    EXPECT_EQ(Generator().ExpandPath({0, 1}, anonymous)->size(), 1u);
    EXPECT_TRUE(Generator().ExpandPath({0}, anonymous)->empty());
}

// A match the input gives again (the same donor to the same patient with
// another score or age; in plain text, which has no donor ids, any second
// line of the same two patients) is an entry of its own: the column key
// names it by a code below -1 in place of its donor.  The key is the same
// from an entry built from its arcs and from a clone, and names a column.
TEST(CycleEntryGeneratorTest, AMatchGivenAgainIsAnEntryWithAKeyOfItsOwn) {
    for (const int donor : {7, -1}) {
        SCOPED_TRACE(donor);
        const int other = donor < 0 ? -1 : 8;
        const PDPairEntryList arcs = {Arc(0, 1, donor, 5.0, 40), Arc(0, 1, donor, 7.0, 30), Arc(1, 0, other, 0.0, 40),
                                      Arc(1, 0, other, 2.0, 40)};
        ExchangeList list(arcs);
        const auto generator = Generator();
        const auto entries = generator.ExpandPath({0, 1}, list);
        ASSERT_EQ(entries->size(), 4u);
        std::set<std::vector<int32_t>> keys;
        for (const auto& entry : *entries) {
            const std::vector<int32_t> key = {0, entry->KeyDonor(0), 1, entry->KeyDonor(1)};
            keys.insert(key);
            EXPECT_EQ(entry->GetDonorFor(0), donor);
            EXPECT_EQ(ColumnKey(*entry), ColumnKey(*entry->Clone()));
            EXPECT_TRUE(generator.NamesColumn(key.data(), 2, list, 2, 0));
            EXPECT_FALSE(generator.NamesColumn(key.data(), 2, list, 1, 0));  // longer than the limit
            // The entry built from its own arcs.
            const bool again0 = entry->KeyDonor(0) != donor;
            const bool again1 = entry->KeyDonor(1) != other;
            const auto built =
                generator.CreateEntry({arcs[again0 ? 1 : 0], arcs[again1 ? 3 : 2]}, {0, 1}, list, entry->CycleWeight());
            EXPECT_EQ(ColumnKey(*built), ColumnKey(*entry));
            EXPECT_EQ(ColumnKey::Same(*built, *entry), true);
        }
        EXPECT_EQ(keys, (std::set<std::vector<int32_t>>{
                            {0, donor, 1, other}, {0, -3, 1, other}, {0, donor, 1, -3}, {0, -3, 1, -3}}));
        // A repeat code for the first entry of its donor, or past the arc's entries, names no column.
        for (const int32_t code : {-2, -4}) {
            const std::vector<int32_t> key = {0, code, 1, other};
            EXPECT_FALSE(generator.NamesColumn(key.data(), 2, list, 2, 0)) << code;
        }
    }
}

namespace {

// n entries of the step source -> recipient, the k-th given by donors[k % size].
PDPairEntryList Step(int source, int recipient, std::size_t n, const std::vector<int>& donors) {
    PDPairEntryList step;
    step.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        step.push_back(Arc(source, recipient, donors[k % donors.size()], static_cast<double>(k % 7), 40));
    }
    return step;
}

}  // namespace

// The count of a path's choices is the product of its steps' entry counts,
// less the choices in which a donor gives twice; it stops at the cap and
// holds any product without overflow.  Paths of billions of billions of
// choices are counted at once: only donors who give in two steps are
// walked, one donor (not one entry) at a time.
TEST(CycleEntryGeneratorTest, CountingMultipliesTheStepsAndStopsAtTheCap) {
    const auto generator = Generator();
    const PDPairEntryList anonymous = Step(0, 1, 100000, {-1});  // plain text: no donor ids
    const PDPairEntryList own = Step(1, 2, 100000, {20, 21, 22});
    // Donor 5 is named for patients 0 and 1 and gives in both steps.
    const PDPairEntryList withShared = Step(0, 1, 100000, {5, -1, 6, 6});
    const PDPairEntryList sharedBack = Step(1, 0, 100000, {5, 7});
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    const struct {
        const char* name;
        std::vector<const PDPairEntryList*> arcs;
        std::size_t cap;
        std::size_t count;
    } cases[] = {
        {"two steps", {&anonymous, &own}, most, 10000000000u},
        {"three steps", {&anonymous, &own, &anonymous}, most, 1000000000000000u},
        {"stopped at the cap", {&anonymous, &own, &anonymous}, 3000001, 3000001},
        {"past every 64-bit number", {&anonymous, &own, &anonymous, &own, &anonymous}, most, most},
        // 25,000 entries of donor 5 in the first step, 50,000 in the second.
        {"a donor who gives in both steps", {&withShared, &sharedBack}, most, 10000000000u - 25000u * 50000u},
        {"the same stopped at the cap", {&withShared, &sharedBack}, 7, 7},
        {"and with a third step", {&withShared, &sharedBack, &own}, most, (10000000000u - 25000u * 50000u) * 100000u},
        {"one step", {&anonymous}, most, 0},
        {"a cap of 0", {&anonymous, &own}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(generator.CountChoices(c.arcs.data(), c.arcs.size(), c.cap), c.count);
    }
    EXPECT_FALSE(generator.TimeUp());
}

// On paths of a few entries per step, with donors shared between steps,
// repeated within one and missing (-1), the count is the number of entries
// the expansion makes, up to any cap.
TEST(CycleEntryGeneratorTest, CountingAgreesWithTheExpansion) {
    std::mt19937 random(11);
    const auto generator = Generator();
    for (int round = 0; round < 300; ++round) {
        const std::size_t length = 2 + static_cast<std::size_t>(random() % 3);
        std::vector<PDPairEntryList> steps(length);
        std::vector<int32_t> path(length);
        for (std::size_t i = 0; i < length; ++i) {
            path[i] = static_cast<int32_t>(i);
            const std::size_t n = 1 + random() % 4;
            for (std::size_t k = 0; k < n; ++k) {
                const int donor = static_cast<int>(random() % 5) - 1;  // -1 to 3
                steps[i].push_back(Arc(static_cast<int>(i), static_cast<int>((i + 1) % length), donor,
                                       static_cast<double>(random() % 3), 40));
            }
        }
        std::vector<const PDPairEntryList*> arcs;
        for (const auto& step : steps) {
            arcs.push_back(&step);
        }
        CycleList expanded;
        generator.ExpandArcs(path.data(), length, arcs.data(), expanded);
        for (const std::size_t cap : {std::numeric_limits<std::size_t>::max(), std::size_t{1}, std::size_t{3}}) {
            ASSERT_EQ(generator.CountChoices(arcs.data(), length, cap), std::min(expanded.size(), cap))
                << "round " << round << " cap " << cap;
        }
    }
}

// Every loop over one path's choices looks at the deadline: past it, an
// expansion of 10^10 choices, or a count that has to walk millions of pairs
// of donors, stops (here at its first look) and makes nothing, and so does
// every later one of the same generator.  A deadline to come changes
// nothing.
TEST(CycleEntryGeneratorTest, ExpandingAndCountingStopAtThePassedDeadline) {
    const ScopedMemoryLimit memory(kMemoryAllowance);
    const PDPairEntryList out = Step(0, 1, 100000, {-1});
    const PDPairEntryList back = Step(1, 0, 100000, {-1});
    const PDPairEntryList fewOut = Step(0, 1, 200, {-1});
    const PDPairEntryList fewBack = Step(1, 0, 200, {-1});
    // 1,500 donors named for both patients, each giving in both steps.
    std::vector<int> donors(1500);
    std::iota(donors.begin(), donors.end(), 0);
    const PDPairEntryList sharedOut = Step(0, 1, 1500, donors);
    const PDPairEntryList sharedBack = Step(1, 0, 1500, donors);
    const PDPairEntryList* arcs[] = {&out, &back};
    const PDPairEntryList* few[] = {&fewOut, &fewBack};
    const PDPairEntryList* shared[] = {&sharedOut, &sharedBack};
    const int32_t path[] = {0, 1};
    ExchangeList small(PDPairEntryList{Arc(0, 1, -1, 0.0, 40), Arc(0, 1, -1, 1.0, 40), Arc(1, 0, -1, 0.0, 40)});

    auto passed = Generator();
    passed.SetDeadline(Deadline::In(0.0));
    CycleList expanded;
    passed.ExpandArcs(path, 2, arcs, expanded);
    EXPECT_TRUE(expanded.empty());
    EXPECT_TRUE(passed.TimeUp());
    EXPECT_TRUE(passed.ExpandPath({0, 1}, small)->empty());
    auto counting = Generator();
    counting.SetDeadline(Deadline::In(0.0));
    EXPECT_LT(counting.CountChoices(shared, 2), 1500u * 1499u);
    EXPECT_TRUE(counting.TimeUp());

    auto later = Generator();
    later.SetDeadline(Deadline::In(3600.0));
    EXPECT_EQ(later.CountChoices(shared, 2), 1500u * 1499u);
    EXPECT_EQ(later.ExpandPath({0, 1}, small)->size(), 2u);
    CycleList some;
    later.ExpandArcs(path, 2, few, some);
    EXPECT_EQ(some.size(), 40000u);
    EXPECT_FALSE(later.TimeUp());
}

// The linking of alternatives stops when asked to: it then links nothing.
TEST(CycleEntryGeneratorTest, LinkingAlternativesStopsWhenAsked) {
    int asked = 0;
    const auto stopAtThird = [&asked] { return ++asked == 3; };
    EXPECT_TRUE(CycleEntry::MakeAlternatives(std::vector<CycleEntry>(5), stopAtThird).empty());
    EXPECT_EQ(asked, 3);
    const CycleList linked = CycleEntry::MakeAlternatives(std::vector<CycleEntry>(5), [] { return false; });
    ASSERT_EQ(linked.size(), 5u);
    EXPECT_EQ(linked[0]->GetAlternatives().size(), 4u);
}
