// Pools whose altruistic donors name a patient as their source, and other
// donors (altruistic ones too) give to that patient: a chain may begin at
// such a donor's node but never pass through it.  Forced branch and price
// must reach the values of full enumeration, criterion by criterion, under
// every seed of its random draws, and report a valid answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RouteComparison.h"

namespace {

enum class Form { Json, Xml };

struct Donor {
    int id;
    bool altruistic;
    int source;  // 0: an altruistic donor without a source
    int age;
    std::vector<std::pair<int, int>> matches;  // (recipient, score)
};

std::string Write(Form form, const std::vector<Donor>& donors) {
    std::ostringstream out;
    const bool json = form == Form::Json;
    out << (json ? "{\"data\": {" : "<data>\n");
    for (std::size_t d = 0; d < donors.size(); ++d) {
        const Donor& donor = donors[d];
        if (json) {
            out << (d ? ",\n" : "") << "\"" << donor.id << "\": {";
            if (donor.altruistic) out << "\"altruistic\": true, ";
            if (donor.source != 0) out << "\"sources\": [" << donor.source << "], ";
            out << "\"dage\": " << donor.age;
            if (!donor.matches.empty()) out << ", \"matches\": [";
            for (std::size_t k = 0; k < donor.matches.size(); ++k) {
                out << (k ? ", " : "") << "{\"recipient\": " << donor.matches[k].first
                    << ", \"score\": " << donor.matches[k].second << "}";
            }
            out << (donor.matches.empty() ? "}" : "]}");
        } else {
            out << "<entry donor_id=\"" << donor.id << "\"><dage>" << donor.age << "</dage>";
            if (donor.altruistic) out << "<altruistic>true</altruistic>";
            if (donor.source != 0) out << "<sources><source>" << donor.source << "</source></sources>";
            if (!donor.matches.empty()) out << "<matches>";
            for (const auto& [recipient, score] : donor.matches) {
                out << "<match><recipient>" << recipient << "</recipient><score>" << score << "</score></match>";
            }
            out << (donor.matches.empty() ? "" : "</matches>") << "</entry>\n";
        }
    }
    out << (json ? "}}" : "</data>\n");
    return out.str();
}

// Pairs 1..n (donor 1000 + i of patient i) and altruistic donors 2000 + k,
// most of them naming patient 500 + k as their source.  About every third
// altruistic donor gives only to those sources, as in the report; the
// others, and the pairs' donors, give to each source with a high chance and
// to each pair's patient with the given one.
std::string AltruistSourcePool(Form form, int pairs, int altruists, double density, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto age = [&] { return 18 + static_cast<int>(random() % 58); };
    const auto score = [&] { return 1 + static_cast<int>(random() % 100); };
    std::vector<int> named;
    std::vector<Donor> donors;
    for (int k = 1; k <= altruists; ++k) {
        const bool names = k <= 2 || unit(random) < 0.7;
        if (names) named.push_back(500 + k);
        donors.push_back({2000 + k, true, names ? 500 + k : 0, age(), {}});
    }
    for (int i = 1; i <= pairs; ++i) donors.push_back({1000 + i, false, i, age(), {}});
    for (Donor& donor : donors) {
        const bool sourcesOnly = donor.altruistic && unit(random) < 0.35;
        for (int source : named) {
            if (source != donor.source && unit(random) < (sourcesOnly ? 0.6 : 0.3)) {
                donor.matches.emplace_back(source, score());
            }
        }
        for (int r = 1; r <= pairs && !sourcesOnly; ++r) {
            if (r != donor.source && unit(random) < density) donor.matches.emplace_back(r, score());
        }
        if (donor.matches.empty()) donor.matches.emplace_back(named[donor.source == named[0] ? 1 : 0], score());
    }
    return Write(form, donors);
}

// The pool of the report: altruistic donor 1 gives only to patient 10, the
// source altruistic donor 2 names, who gives to patient 20; the only
// exchange is the chain from donor 2.  Then two altruistic donors who give
// to each other's source, beside a two-way exchange and its chains.
const std::vector<Donor> kThroughASecondAltruist = {
    {1, true, 0, 40, {{10, 50}}}, {2, true, 10, 40, {{20, 50}}}, {3, false, 20, 40, {}}};
const std::vector<Donor> kAltruistsGivingToEachOther = {{1, true, 11, 40, {{10, 50}}},
                                                        {2, true, 10, 40, {{11, 50}, {20, 50}}},
                                                        {3, false, 20, 40, {{30, 50}}},
                                                        {4, false, 30, 40, {{20, 50}}}};

struct Case {
    std::string name;
    std::string pool;
    Form form;
    int cycleLimit, chainLimit;
    const char* optimal;
};

// Every seed of every pool in each of these; the reference once per pool.
const Settings kVariants[] = {
    {},
    {{"max_heuristic_time_secs", "0"}},
    {{"solver", "\"cplex\""}},
    {{"solver", "\"cplex\""}, {"max_heuristic_time_secs", "0"}, {"pricing_steps", "1"}},
};
const int kSeeds[] = {1, 2, 3};

void CompareRoutes(const Case& c) {
    const std::string file = c.form == Form::Json ? "pool.json" : "pool.xml";
    const std::vector<std::string> args = {
        "-c", std::to_string(c.cycleLimit), "-a", std::to_string(c.chainLimit), "-t", "json"};
    SCOPED_TRACE(c.name + " (" + file + ", -c " + std::to_string(c.cycleLimit) + " -a " + std::to_string(c.chainLimit) +
                 ", " + c.optimal + ")\n" + c.pool);
    const Settings criteria = {{"optimal", std::string("\"") + c.optimal + "\""}};
    Settings reference = criteria;
    reference.emplace_back("col_gen_detect", kNoColumnGeneration);
    const Solved expected = Solve(c.pool, reference, args, {}, file);
    ASSERT_EQ(expected.result.exitStatus, 0) << expected.result.err;
    ASSERT_FALSE(expected.bounds.empty());
    for (std::size_t v = 0; v < std::size(kVariants); ++v) {
        for (const int seed : kSeeds) {
            SCOPED_TRACE("variant " + std::to_string(v) + ", seed " + std::to_string(seed));
            Settings settings = kVariants[v];
            settings.insert(settings.end(), criteria.begin(), criteria.end());
            settings.emplace_back("col_gen_detect", kForcedColumnGeneration);
            const Solved actual = Solve(c.pool, settings, args, {}, file, seed);
            ASSERT_EQ(actual.result.exitStatus, 0) << actual.result.err;
            EXPECT_EQ(actual.result.err, "");
            ExpectSameBounds(expected, actual);
            CheckReport(actual.result.out, c.cycleLimit, c.chainLimit);
            for (const auto& record : actual.log) {
                EXPECT_EQ(record.find(" : ERROR : "), std::string::npos) << record;
            }
        }
    }
}

TEST(AltruistSourceRoutes, TheReportedPoolsReachTheEnumeratedValues) {
    const char* const criteria[] = {"size:weight", "quick_effective:size:pairwise:backarc:weight"};
    for (const Form form : {Form::Json, Form::Xml}) {
        for (const char* optimal : criteria) {
            CompareRoutes({"through a second altruist", Write(form, kThroughASecondAltruist), form, 3, 2, optimal});
            CompareRoutes(
                {"altruists giving to each other", Write(form, kAltruistsGivingToEachOther), form, 3, 2, optimal});
            CompareRoutes(
                {"altruists giving to each other", Write(form, kAltruistsGivingToEachOther), form, 2, 1, optimal});
        }
    }
}

TEST(AltruistSourceRoutes, GeneratedPoolsReachTheEnumeratedValues) {
    struct Shape {
        int pairs, altruists, cycleLimit, chainLimit;
        double density;
    };
    const Shape shapes[] = {
        {12, 3, 3, 2, 0.12}, {20, 4, 3, 3, 0.1},  {16, 4, 4, 2, 0.1},
        {24, 5, 2, 1, 0.1},  {30, 5, 3, 3, 0.08}, {18, 3, 4, 4, 0.09},
    };
    const char* const criteria[] = {"quick_effective:size:pairwise:backarc:weight", "size:weight"};
    std::mt19937 random(38);
    const int rounds = std::max(1, PoolCount(3));
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t s = 0; s < std::size(shapes); ++s) {
            const Shape& shape = shapes[s];
            const Form form = s % 2 == 0 ? Form::Json : Form::Xml;
            const std::string pool = AltruistSourcePool(form, shape.pairs, shape.altruists, shape.density, random);
            CompareRoutes({"round " + std::to_string(round) + ", shape " + std::to_string(s), pool, form,
                           shape.cycleLimit, shape.chainLimit, criteria[(s / 2) % 2]});
        }
    }
}

}  // namespace
