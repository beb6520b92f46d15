// Pools in which a donor named for several patients can also give to some of
// them: such a donor may open a two-way exchange between two of its own
// patients that needs it to give twice, which is no exchange.  Branch and
// price must reach the values of full enumeration, criterion by criterion,
// and report a valid answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "E2eHarness.h"
#include "RouteComparison.h"

namespace {

// Pairs 1..n (donor 1000 + i), donors 3000 + k named for two or three
// pairs each and matching most of their own patients, altruistic donors
// 2000 + k.
std::string SharedDonorPool(int pairs, int sharedDonors, int altruists, double density, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto score = [&] { return 1 + static_cast<int>(random() % 100); };
    const auto age = [&] { return 18 + static_cast<int>(random() % 58); };
    std::ostringstream out;
    out << "{\"data\": {";
    const auto donor = [&](int id, const std::vector<int>& sources, bool altruistic, const std::vector<int>& own) {
        out << (id == 1001 ? "" : ",\n") << "\"" << id << "\": {";
        if (altruistic) {
            out << "\"altruistic\": true";
        } else {
            out << "\"sources\": [";
            for (std::size_t i = 0; i < sources.size(); ++i) out << (i ? ", " : "") << sources[i];
            out << "]";
        }
        out << ", \"dage\": " << age() << ", \"matches\": [";
        bool first = true;
        for (int r = 1; r <= pairs; ++r) {
            const bool source = std::find(sources.begin(), sources.end(), r) != sources.end();
            const bool named = std::find(own.begin(), own.end(), r) != own.end();
            if (source ? !named : unit(random) >= density) continue;
            out << (first ? "" : ", ") << "{\"recipient\": " << r << ", \"score\": " << score() << "}";
            first = false;
        }
        if (first) out << "{\"recipient\": " << (sources.empty() || sources[0] != 1 ? 1 : 2) << ", \"score\": 1}";
        out << "]}";
    };
    for (int i = 1; i <= pairs; ++i) donor(1000 + i, {i}, false, {});
    for (int k = 1; k <= sharedDonors; ++k) {
        std::vector<int> sources;
        const std::size_t count = 2 + random() % 2;
        while (sources.size() < count) {
            const int p = 1 + static_cast<int>(random() % static_cast<unsigned>(pairs));
            if (std::find(sources.begin(), sources.end(), p) == sources.end()) sources.push_back(p);
        }
        // It gives to all but possibly the first of its own patients.
        std::vector<int> own(sources.begin() + (random() % 2 ? 1 : 0), sources.end());
        donor(3000 + k, sources, false, own);
    }
    for (int k = 1; k <= altruists; ++k) donor(2000 + k, {}, true, {});
    out << "}}";
    return out.str();
}

// The number of effective two-way exchanges "quick_effective" logged, or -1.
int EffectiveTwoWays(const Solved& run) {
    static const std::regex effective("Effective number of pairwise exchanges .* is (-?[0-9]+)");
    for (const auto& record : run.log) {
        std::smatch m;
        if (std::regex_search(record, m, effective)) return std::stoi(m[1].str());
    }
    return -1;
}

TEST(SharedDonorRoutes, BranchAndPriceReachesTheEnumeratedValues) {
    struct Case {
        int pairs, sharedDonors, altruists, cycleLimit, chainLimit;
    };
    const std::vector<Case> cases = {
        {14, 4, 0, 3, 0}, {18, 5, 1, 3, 1}, {16, 5, 2, 4, 2}, {20, 6, 2, 4, 3}, {24, 6, 1, 3, 3}, {30, 8, 2, 4, 3},
    };
    // Each branch-and-price run of a pool under one of these.
    const std::vector<Settings> variants = {
        {},
        {{"max_heuristic_time_secs", "0"}, {"pricing_steps", "1"}},
    };
    std::mt19937 random(33);
    const int rounds = std::max(1, PoolCount(1));
    for (int round = 0; round < rounds; ++round) {
        for (const auto& c : cases) {
            const double density = 3.0 / c.pairs;
            const std::string pool = SharedDonorPool(c.pairs, c.sharedDonors, c.altruists, density, random);
            const std::vector<std::string> args = {
                "-c", std::to_string(c.cycleLimit), "-a", std::to_string(c.chainLimit), "-t", "json"};
            SCOPED_TRACE(std::to_string(c.pairs) + " pairs, -c " + std::to_string(c.cycleLimit) + " -a " +
                         std::to_string(c.chainLimit) + ", round " + std::to_string(round) + "\n" + pool);
            const Solved expected = Solve(pool, {{"col_gen_detect", kNoColumnGeneration}}, args);
            ASSERT_EQ(expected.result.exitStatus, 0) << expected.result.err;
            ASSERT_FALSE(expected.bounds.empty());
            for (std::size_t v = 0; v < variants.size(); ++v) {
                const int seed = static_cast<int>(v) + 1;  // of branch and price's random draws
                SCOPED_TRACE("variant " + std::to_string(v) + ", seed " + std::to_string(seed));
                Settings settings = variants[v];
                settings.emplace_back("col_gen_detect", kForcedColumnGeneration);
                const Solved actual = Solve(pool, settings, args, {}, "pool.json", seed);
                ASSERT_EQ(actual.result.exitStatus, 0) << actual.result.err;
                EXPECT_EQ(actual.result.err, "");
                EXPECT_EQ(EffectiveTwoWays(actual), EffectiveTwoWays(expected));
                ExpectSameBounds(expected, actual);
                CheckReport(actual.result.out, c.cycleLimit, c.chainLimit);
            }
        }
    }
}

}  // namespace
