// A chain holds one altruistic donor's node: on pools where altruistic
// donors name a patient as their source and other donors give to that
// patient, no path that makes a column (the seeders, the pairwise matching,
// the pricing searches, the embedded cycles of an entry and the report's
// expansion) makes one through two such nodes, and the check of column keys
// refuses one.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <unordered_set>

#include "PoolBuilder.h"
#include "PricingFakes.h"
#include "algorithm/FinderContext.h"
#include "cycles/AllCyclesList.h"
#include "cycles/ChainRule.h"
#include "cycles/CycleEntryGenerator.h"
#include "cycles/CycleExpander.h"
#include "cycles/EmbeddedCycleCounter.h"
#include "matching/DirectPairwiseAlgorithm.h"
#include "pricing/DepthFirstRepository.h"
#include "pricing/EfficientDepthFirstCycleFinder.h"
#include "pricing/JohnsonsCycleFinder.h"
#include "pricing/JohnsonsFarkasCycleFinder.h"
#include "pricing/LastResultSeeder.h"
#include "pricing/MultiCycleSeeder.h"
#include "pricing/RandomCycleSeeder.h"
#include "pricing/RootFinder.h"

namespace {

using KeySet = std::unordered_set<ColumnKey, ColumnKey::Hasher>;

// Altruistic donor 1 (node 9001) gives only to patient 10, the node of
// altruistic donor 2, who gives to patient 20; donor 3 of patient 20 gives
// to nobody.  The only exchange is the chain from donor 2 to patient 20.
PoolBuilder ThroughASecondAltruist() {
    PoolBuilder pool;
    pool.Donor(1, 9001, 40, true).Donor(2, 10, 40, true).Donor(3, 20, 40);
    pool.Arc(1, 10, 50).Arc(2, 20, 50);
    pool.Build();
    return pool;
}

// Altruistic donors 1 (node 11) and 2 (node 10) give to each other's node;
// donor 2 also gives to patient 20, and patients 20 and 30 make a two-way
// exchange.
PoolBuilder AltruistsGivingToEachOther() {
    PoolBuilder pool;
    pool.Donor(1, 11, 40, true).Donor(2, 10, 40, true).Donor(3, 20, 40).Donor(4, 30, 40);
    pool.Arc(1, 10, 50).Arc(2, 11, 50).Arc(2, 20, 50).Arc(3, 30, 50).Arc(4, 20, 50);
    pool.Build();
    return pool;
}

std::shared_ptr<AlgorithmContext> Context(int cycle, int chain) {
    auto context = std::make_shared<AlgorithmContext>();
    context->SetMaxCycleSize(cycle);
    context->SetAltruisticChainLength(chain);
    context->SetSeeders("last_result:multi:random");
    context->pricingSteps = 0;
    context->farkasPricingSteps = 0;
    return context;
}

KeySet Columns(const PoolBuilder& pool, const std::shared_ptr<AlgorithmContext>& context) {
    const auto all = Enumerate(pool.list, pool.input, context);
    KeySet keys;
    for (int32_t i = 0; i < all->TotalNumberOfCycles(); ++i) keys.insert(ColumnKey(*all->GetCycle(i)));
    return keys;
}

// Every entry is a column of the full enumeration.
void ExpectColumns(const CycleList& entries, const KeySet& columns) {
    for (const auto& entry : entries) {
        EXPECT_TRUE(columns.count(ColumnKey(*entry))) << "no column: " << entry->ToText(nullptr);
    }
}

struct Pools {
    const char* name;
    PoolBuilder pool;
};

std::vector<Pools> ReportedPools() {
    std::mt19937 random(38);
    PoolBuilder generated = PoolBuilder::Random(random, 16, 5, 0.12, 0.0, 0.0, 0.5);
    generated.Build();
    return {{"through a second altruist", ThroughASecondAltruist()},
            {"altruists giving to each other", AltruistsGivingToEachOther()},
            {"generated", generated}};
}

const int kLimits[][2] = {{3, 2}, {2, 1}, {3, 3}, {4, 1}};

TEST(ChainRuleTest, APathOrEntryHoldsOneAltruisticNodeAtMost) {
    const PoolBuilder pool = AltruistsGivingToEachOther();
    const auto altruists = pool.input->GetIdMapperManager()->GetAltruisticEntries();
    const ChainRule rule(altruists);
    const int32_t a1 = pool.Patient(11), a2 = pool.Patient(10), p = pool.Patient(20), q = pool.Patient(30);
    const struct {
        std::vector<int32_t> path;
        int cycle, chain;
        bool fits;
    } cases[] = {
        {{p, q}, 2, 0, true},      {{p, q}, 0, 0, false},    {{a2, p}, 3, 1, true},
        {{a2, p}, 3, 0, false},    {{a1, a2}, 3, 3, false},  {{a1, a2, p}, 3, 3, false},
        {{a2, p, q}, 3, 1, false}, {{a2, p, q}, 2, 2, true}, {{p}, 3, 3, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rule.Fits(c.path, c.cycle, c.chain), c.fits)
            << c.path.size() << " participants, -c " << c.cycle << " -a " << c.chain;
    }
    // Built entries: the generator builds any closed path; the rule and the
    // check of column keys tell the columns.
    const CycleEntryGenerator generator(pool.input->GetWeightConfig(), altruists);
    for (const auto& [path, column] : std::vector<std::pair<std::vector<int32_t>, bool>>{
             {{a2, p}, true}, {{p, q}, true}, {{a1, a2}, false}, {{a1, a2, p}, false}}) {
        const auto entries = generator.ExpandPath(path, *pool.list);
        ASSERT_EQ(entries->size(), 1u);
        const CycleEntry& entry = *entries->front();
        EXPECT_EQ(rule.Keeps(entry), column) << entry.ToText(nullptr);
        std::vector<int32_t> key;
        for (const int32_t member : entry.Participants()) {
            key.push_back(member);
            key.push_back(entry.KeyDonor(member));
        }
        EXPECT_EQ(generator.NamesColumn(key.data(), static_cast<std::size_t>(entry.Size()), *pool.list, 3, 3), column)
            << entry.ToText(nullptr);
    }
    // A chain marked with another altruistic donor than its node's is none.
    auto wrongDonor = generator.ExpandPath({a2, p}, *pool.list)->front()->Clone();
    wrongDonor->SetAltruisticDonor(altruists->at(a1)->donor);
    EXPECT_FALSE(rule.Keeps(*wrongDonor));
}

TEST(ChainRuleTest, NoSeederMakesAChainThroughASecondAltruist) {
    for (const auto& [name, pool] : ReportedPools()) {
        for (const auto& limits : kLimits) {
            SCOPED_TRACE(std::string(name) + ", -c " + std::to_string(limits[0]) + " -a " + std::to_string(limits[1]));
            const auto context = Context(limits[0], limits[1]);
            const KeySet columns = Columns(pool, context);
            // From every participant, whatever the order of the multi seeder.
            const DepthFirstRepository repository(pool.list, pool.input, context);
            for (int32_t start = 0; start < pool.list->GetParticipantCount(); ++start) {
                if (const auto entry = repository.FindCycle(start, {})) ExpectColumns({entry}, columns);
            }
            // The pairwise matching the last-result seeder starts from.
            LastResultSeeder last(pool.list, pool.input, context);
            CycleList pairwise;
            last.Seed(pairwise);
            ExpectColumns(pairwise, columns);
            // The random walks, many of them.
            context->fixedRandomSeedCount = 300;
            for (const unsigned seed : {1u, 2u, 3u}) {
                const ScopedSeed fixed(seed);
                MultiCycleSeeder multi(pool.list, pool.input, context);
                RandomCycleSeeder walks(pool.list, pool.input, context);
                CycleList seeds = pairwise;
                multi.Seed(seeds);
                walks.Seed(seeds);
                ExpectColumns(seeds, columns);
            }
        }
    }
    // The two altruistic donors' nodes are no two-way exchange: the largest
    // matching is one exchange, not two.
    const PoolBuilder pool = AltruistsGivingToEachOther();
    DirectPairwiseAlgorithm pairwise;
    pairwise.SetData(pool.input, pool.list);
    pairwise.SetFinderContext(FinderContext::Create("pairwise", 2));
    pairwise.SetAlgorithmContext(Context(2, 1));
    pairwise.Run();
    EXPECT_EQ(pairwise.InternalResult()->size(), 1u);
}

// With every dual 0 every column improves the programme, and with a ray of
// -1 on every row every column has a positive Farkas value: each search
// returns exactly the pool's columns.
TEST(ChainRuleTest, NoPricingSearchOffersAChainThroughASecondAltruist) {
    for (const auto& [name, pool] : ReportedPools()) {
        for (const auto& limits : kLimits) {
            SCOPED_TRACE(std::string(name) + ", -c " + std::to_string(limits[0]) + " -a " + std::to_string(limits[1]));
            const auto context = Context(limits[0], limits[1]);
            const KeySet columns = Columns(pool, context);
            const auto objective = std::make_shared<FakeObjective>();
            const auto accessor = std::make_shared<FakeAccessor>(pool.list, pool.input, objective);
            accessor->ray.assign(accessor->ray.size(), -1.0);
            const auto keys = [](const PricingResult& result) {
                EXPECT_TRUE(result.complete);
                KeySet found;
                for (const auto& entry : *result.columns) found.insert(ColumnKey(*entry));
                return found;
            };
            RootFinder roots(pool.list->GetParticipantCount());
            EXPECT_EQ(keys(JohnsonsCycleFinder(pool.list, pool.input, context).Price(accessor, objective, roots)),
                      columns);
            EXPECT_EQ(
                keys(EfficientDepthFirstCycleFinder(pool.list, pool.input, context).Price(accessor, objective, roots)),
                columns);
            EXPECT_EQ(keys(JohnsonsFarkasCycleFinder(pool.list, pool.input, context).Price(accessor, objective, roots)),
                      columns);
        }
    }
}

// An entry through both altruistic donors' nodes, as if a path had let it
// through: the two-way exchange of the two nodes is no back arc, no embedded
// cycle and nothing the report's expansion lists.
TEST(ChainRuleTest, NoSmallerCycleOfAnEntryPassesThroughTwoAltruists) {
    const PoolBuilder pool = AltruistsGivingToEachOther();
    const auto altruists = pool.input->GetIdMapperManager()->GetAltruisticEntries();
    const int32_t a1 = pool.Patient(11), a2 = pool.Patient(10), p = pool.Patient(20);
    const CycleEntryGenerator generator(pool.input->GetWeightConfig(), altruists);
    const auto entry = generator.ExpandPath({a1, a2, p}, *pool.list)->front();

    EmbeddedCycleCounter(pool.list, 3, altruists).Count(entry);
    EXPECT_EQ(entry->BackArcCount(), 1u);  // the chain from a2 to p only
    EXPECT_EQ(entry->EmbeddedNCount(2), 1);

    AllCyclesList listed;
    CycleExpander(pool.list, pool.input, 3).Expand({generator.ExpandPath({a1, a2, p}, *pool.list)->front()}, listed);
    const ChainRule rule(altruists);
    ASSERT_EQ(listed.TotalNumberOfCycles(), 2);  // the entry and the chain from a2 to p
    EXPECT_NE(rule.Keeps(*listed.GetCycle(0)), rule.Keeps(*listed.GetCycle(1)));
}

}  // namespace
