// Pools that give a match twice: the JSON and XML forms let a donor name the
// same patient again with another score, and the plain-text form gives a
// patient with two donors as two lines to the same recipient (with other
// ages and scores).  Each such match is a transplant of its own, so full
// enumeration lists one exchange per choice; forced branch and price must
// reach the same optimum, criterion by criterion, under every seed of its
// random draws.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RouteComparison.h"

namespace {

enum class Form { Json, Xml, Text };

struct Match {
    int source, recipient, age;
    double score;
};

// Pairs 1..n (donor 1000 + i, the only donor of patient i unless the pool is
// plain text), each compatible with each other patient with the given
// chance; about every third match is given again with a higher score (and,
// in plain text, another age).  Altruistic donors 2000 + k in JSON and XML.
std::vector<Match> Matches(int pairs, double density, std::mt19937& random, bool otherAges) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<int> ages;
    for (int i = 0; i <= pairs; ++i) ages.push_back(18 + static_cast<int>(random() % 58));
    std::vector<Match> matches;
    for (int i = 1; i <= pairs; ++i) {
        for (int r = 1; r <= pairs; ++r) {
            if (r == i || unit(random) >= density) continue;
            const double score = 1 + static_cast<int>(random() % 60);
            matches.push_back({i, r, ages[static_cast<std::size_t>(i)], score});
            if (unit(random) < 0.35) {
                const int age = otherAges ? 18 + static_cast<int>(random() % 58) : ages[static_cast<std::size_t>(i)];
                matches.push_back({i, r, age, score + 20 + static_cast<int>(random() % 60)});
            }
        }
    }
    return matches;
}

std::string Pool(Form form, int pairs, int altruists, double density, std::mt19937& random) {
    const auto matches = Matches(pairs, density, random, form == Form::Text);
    std::ostringstream out;
    if (form == Form::Text) {
        for (const Match& m : matches) out << m.source << " " << m.recipient << " " << m.score << " " << m.age << "\n";
        return out.str();
    }
    // Donor 1000 + i gives for patient i; altruistic donors' matches at random.
    std::vector<std::vector<Match>> byDonor(static_cast<std::size_t>(pairs + altruists + 1));
    for (const Match& m : matches) byDonor[static_cast<std::size_t>(m.source)].push_back(m);
    for (int k = 1; k <= altruists; ++k) {
        for (int r = 1; r <= pairs; ++r) {
            if (random() % 4 == 0)
                byDonor[static_cast<std::size_t>(pairs + k)].push_back({0, r, 40, 1.0 + random() % 60});
        }
    }
    const bool json = form == Form::Json;
    out << (json ? "{\"data\": {" : "<data>\n");
    for (int d = 1; d <= pairs + altruists; ++d) {
        auto& list = byDonor[static_cast<std::size_t>(d)];
        const bool altruist = d > pairs;
        if (list.empty()) list.push_back({d, d % pairs + 1, 40, 1.0});
        const int id = altruist ? 2000 + d - pairs : 1000 + d;
        const int age = altruist ? 30 + d % 40 : list.front().age;
        if (json) {
            out << (d > 1 ? ",\n" : "") << "\"" << id << "\": {"
                << (altruist ? "\"altruistic\": true" : "\"sources\": [" + std::to_string(d) + "]")
                << ", \"dage\": " << age << ", \"matches\": [";
            for (std::size_t k = 0; k < list.size(); ++k) {
                out << (k ? ", " : "") << "{\"recipient\": " << list[k].recipient << ", \"score\": " << list[k].score
                    << "}";
            }
            out << "]}";
        } else {
            out << "<entry donor_id=\"" << id << "\"><dage>" << age << "</dage>"
                << (altruist ? "<altruistic>true</altruistic>"
                             : "<sources><source>" + std::to_string(d) + "</source></sources>")
                << "<matches>";
            for (const Match& m : list) {
                out << "<match><recipient>" << m.recipient << "</recipient><score>" << m.score << "</score></match>";
            }
            out << "</matches></entry>\n";
        }
    }
    out << (json ? "}}" : "</data>\n");
    return out.str();
}

TEST(RepeatedEntries, ForcedBranchAndPriceReachesTheEnumeratedOptimaInEveryRun) {
    const char* const criteria[] = {"\"weight\"", "\"quick_effective:size:pairwise:backarc:weight\""};
    const Settings variants[] = {
        {},
        {{"max_heuristic_time_secs", "0"}},
        {{"solver", "\"cplex\""}},
        {{"solver", "\"cplex\""}, {"max_heuristic_time_secs", "0"}},
    };
    const int seeds[] = {1, 2, 3};  // of branch and price's random draws
    std::mt19937 random(33);
    const int pools = PoolCount(24);
    for (int i = 0; i < pools; ++i) {
        const Form form = static_cast<Form>(i % 3);
        const int pairs = 24 + static_cast<int>(random() % 12);
        const int altruists = form == Form::Text ? 0 : 1 + static_cast<int>(random() % 2);
        const int cycleLimit = 3;
        const int chainLimit = form == Form::Text ? 0 : 1 + static_cast<int>(random() % 2);
        const std::string pool = Pool(form, pairs, altruists, 0.1, random);
        const std::string file = form == Form::Json ? "pool.json" : form == Form::Xml ? "pool.xml" : "pool.txt";
        Settings settings = variants[static_cast<std::size_t>(i / 3) % 4];
        settings.emplace_back("optimal", criteria[static_cast<std::size_t>(i) % 2]);
        const std::vector<std::string> args = {
            "-c", std::to_string(cycleLimit), "-a", std::to_string(chainLimit), "-t", "json"};
        SCOPED_TRACE("pool " + std::to_string(i) + " (" + file + ", " + std::to_string(pairs) + " pairs, -a " +
                     std::to_string(chainLimit) + ", variant " + std::to_string((i / 3) % 4) + ", criteria " +
                     criteria[static_cast<std::size_t>(i) % 2] + ")");
        auto reference = settings;
        reference.emplace_back("col_gen_detect", kNoColumnGeneration);
        const Solved expected = Solve(pool, reference, args, {}, file);
        ASSERT_EQ(expected.result.exitStatus, 0) << expected.result.err;
        settings.emplace_back("col_gen_detect", kForcedColumnGeneration);
        for (const int seed : seeds) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            const Solved actual = Solve(pool, settings, args, {}, file, seed);
            ASSERT_EQ(actual.result.exitStatus, 0) << actual.result.err;
            EXPECT_NE(actual.result.out.find("(ABACUS)"), std::string::npos);
            ExpectSameBounds(expected, actual);
            // Plain text names no donor (every donor reads -1): the check of
            // shared donors does not apply.
            if (form != Form::Text) CheckReport(actual.result.out, cycleLimit, chainLimit);
        }
    }
}

}  // namespace
