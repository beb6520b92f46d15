/*
 * Builds random JSON pools, runs the program on them through E2eHarness and compares what full
 * enumeration and branch and price reach. Solve writes the pool and any extra files, rewrites
 * config/app_config.json by regex, runs the plain or the fixed-seed program, and collects the
 * "Bound for iteration" log records in log order. CompareRoutes calls Solve twice, first with
 * column generation kept off as the reference and then forced, and hands both results to
 * ExpectSameBounds, ExpectReportKeepsTheWeight and CheckReport.
 */
#include "RouteComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <json/json.h>

// JSON text that Solve's pattern puts in place of the whole "col_gen_detect" object.
const char* const kForcedColumnGeneration = "{\"coin\": 0, \"cplex\": 0}";
const char* const kNoColumnGeneration = "{\"coin\": -1, \"cplex\": -1}";

std::string GeneratePool(int pairs, int altruists, double density, std::mt19937& random, double scoreScale) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Draws 1 to 100 before scaling and prints 17 digits so the double reads back exactly;
    // random() % 100 = 41 gives 42 * scoreScale. The draws do not depend on the scale, so one seed
    // gives the same pool shape at every scale.
    const auto score = [&random, scoreScale] {
        std::ostringstream s;
        s.precision(17);
        s << static_cast<double>(1 + random() % 100) * scoreScale;
        return s.str();
    };
    std::ostringstream out;
    out << "{\"data\": {";
    bool firstDonor = true;
    // Draws one uniform per recipient other than self and keeps the match below density; altruists
    // pass self = 0, so no recipient is skipped for them.
    const auto matches = [&](int self) {
        std::ostringstream m;
        bool first = true;
        for (int r = 1; r <= pairs; ++r) {
            if (r == self || unit(random) >= density) continue;
            m << (first ? "" : ", ") << "{\"recipient\": " << r << ", \"score\": " << score() << "}";
            first = false;
        }
        if (first) {  // every donor matches somebody
            int r = 1 + static_cast<int>(random() % static_cast<unsigned>(pairs));
            // Moves off self to the next pair, wrapping: with 5 pairs and self 5, r = 5 becomes 5
            // % 5 + 1 = 1.
            if (r == self) r = r % pairs + 1;
            m << "{\"recipient\": " << r << ", \"score\": " << score() << "}";
        }
        return m.str();
    };
    for (int i = 1; i <= pairs; ++i) {
        // Pair i's donor id is 1000 + i and its age is 18 to 75.
        out << (firstDonor ? "" : ",\n") << "\"" << 1000 + i << "\": {\"sources\": [" << i
            << "], \"dage\": " << 18 + random() % 58 << ", \"matches\": [" << matches(i) << "]}";
        firstDonor = false;
    }
    for (int k = 1; k <= altruists; ++k) {
        out << ",\n\"" << 2000 + k << "\": {\"altruistic\": true, \"dage\": " << 18 + random() % 58
            << ", \"matches\": [" << matches(0) << "]}";
    }
    out << "}}";
    return out.str();
}

std::string ThreeScores(const std::string& pool, double scale) {
    static const std::regex score("\"score\": ([-+.0-9e]+)");
    std::string out;
    auto from = pool.cbegin();
    for (std::sregex_iterator m(pool.begin(), pool.end(), score), end; m != end; ++m) {
        out.append(from, (*m)[1].first);
        // Dividing by the scale and rounding recovers the whole number despite floating error:
        // 42e8 with scale 1e8 gives 42, then 42 % 3 + 1 = 1, written as 1e8.
        const auto s = static_cast<long long>(std::llround(std::stod((*m)[1].str()) / scale));
        std::ostringstream value;
        value.precision(17);
        value << static_cast<double>(s % 3 + 1) * scale;
        out += value.str();
        // Copying resumes after the number, so all text between the numbers passes through
        // unchanged.
        from = (*m)[1].second;
    }
    out.append(from, pool.cend());
    return out;
}

Solved Solve(const std::string& pool, const Settings& settings, const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::string>>& extraFiles, const std::string& poolFile,
             int seed) {
    E2eHarness harness;
    harness.CopyRunTimeFiles();
    for (const auto& [path, content] : extraFiles) harness.WriteFile(path, content);
    harness.WriteFile(poolFile, pool);
    // Every run logs at debug; the bounds are read back from the log records below.
    FileEdits edits = {{"\"log_level\"\\s*:\\s*\"[a-z]*\"", "\"log_level\": \"debug\""}};
    for (const auto& [key, value] : settings) {
        // The value may be a flat {...} object, a quoted string or a bare number or word; the
        // whole value is replaced by the given text.
        edits.emplace_back("\"" + key + "\"\\s*:\\s*(\\{[^}]*\\}|\"[^\"]*\"|[-0-9a-z]+)", "\"" + key + "\": " + value);
    }
    harness.EditFile("config/app_config.json", edits);
    std::vector<std::string> all = {"-i", poolFile};
    all.insert(all.end(), args.begin(), args.end());
    // Only a seed other than kNoSeed exports KIDNEY_RANDOM_SEED and runs the fixed-seed build.
    Solved run{seed == kNoSeed ? harness.Run(all)
                               : harness.Run(all, "export KIDNEY_RANDOM_SEED=" + std::to_string(seed),
                                             KIDNEY_FIXED_SEED_EXECUTABLE),
               {},
               {}};
    static const std::regex bound("Bound for iteration (.*) is (.*)$");
    run.log = harness.LogRecords();
    for (const auto& record : run.log) {
        std::smatch m;
        if (std::regex_search(record, m, bound)) run.bounds.emplace_back(m[1].str(), std::stod(m[2].str()));
    }
    return run;
}

void CheckReport(const std::string& out, int cycleLimit, int chainLimit) {
    Json::Value report;
    std::istringstream in(out);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &report, nullptr)) << out;
    std::map<int, Json::Value> collected;
    // Branch and price lists the cycles it collected, full enumeration all.
    const char* listed = report.isMember("collected_cycles") ? "collected_cycles" : "all_cycles";
    for (const auto& cycle : report[listed]) collected[cycle["id"].asInt()] = cycle;
    std::set<std::string> patients, donors;
    for (const auto& id : report["exchange_data"][0]["chosen_cycles"]) {
        ASSERT_TRUE(collected.count(id.asInt())) << "chosen cycle " << id << " is not among the collected cycles";
        const Json::Value& pairs = collected[id.asInt()]["pairs"];
        // A chain of chainLimit arcs lists chainLimit + 1 entries, the altruist's included:
        // cycleLimit 3 and chainLimit 3 allow at most 4.
        EXPECT_LE(static_cast<int>(pairs.size()), std::max(cycleLimit, chainLimit + 1));
        for (const auto& pair : pairs) {
            if (pair.isMember("patient")) {  // an altruistic donor's own entry names no patient
                EXPECT_TRUE(patients.insert(pair["patient"].asString()).second) << "patient twice: " << pair;
            }
            EXPECT_TRUE(donors.insert(pair["donor"].asString()).second) << "donor twice: " << pair;
        }
    }
}

void CompareRoutes(const std::string& pool, const Settings& settings, const std::vector<std::string>& args, int seed,
                   int cycleLimit, int chainLimit) {
    Settings reference = settings;
    reference.emplace_back("col_gen_detect", kNoColumnGeneration);
    // The reference runs without a seed; an assertion stops here, since bounds of a failed
    // reference mean nothing.
    const Solved expected = Solve(pool, reference, args);
    ASSERT_EQ(expected.result.exitStatus, 0) << expected.result.err;
    Settings forced = settings;
    forced.emplace_back("col_gen_detect", kForcedColumnGeneration);
    const Solved actual = Solve(pool, forced, args, {}, "pool.json", seed);
    ASSERT_EQ(actual.result.exitStatus, 0) << actual.result.err;
    // The forced run must also write nothing to standard error, and its output must carry the
    // "(ABACUS)" marker.
    EXPECT_EQ(actual.result.err, "");
    EXPECT_NE(actual.result.out.find("(ABACUS)"), std::string::npos);
    ExpectSameBounds(expected, actual);
    ExpectReportKeepsTheWeight(expected);
    ExpectReportKeepsTheWeight(actual);
    CheckReport(actual.result.out, cycleLimit, chainLimit);
}

void ExpectReportKeepsTheWeight(const Solved& run) {
    const auto weight =
        std::find_if(run.bounds.begin(), run.bounds.end(), [](const auto& bound) { return bound.first == "weight"; });
    if (weight == run.bounds.end()) return;
    Json::Value report;
    std::istringstream in(run.result.out);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &report, nullptr)) << run.result.out;
    const double reported = report["exchange_data"][0]["weight"].asDouble();
    // The tolerance is relative: a weight of 1e10 allows 1e-4.
    EXPECT_NEAR(reported, weight->second, 1e-14 * std::fabs(weight->second))
        << "the report's weight is not the weight criterion's logged value";
}

void ExpectSameBounds(const Solved& expected, const Solved& actual) {
    // Asserting the size first keeps the index loop in range of both lists, compared position by
    // position.
    ASSERT_EQ(actual.bounds.size(), expected.bounds.size());
    for (std::size_t i = 0; i < expected.bounds.size(); ++i) {
        EXPECT_EQ(actual.bounds[i].first, expected.bounds[i].first);
        const double e = expected.bounds[i].second;
        // At least 1e-9 absolute: a bound of 0.5 allows 1e-9, one of 1e12 allows 1000.
        EXPECT_NEAR(actual.bounds[i].second, e, 1e-9 * std::max(1.0, std::fabs(e))) << expected.bounds[i].first;
    }
}

int PoolCount(int quick) {
    const char* text = std::getenv("KIDNEY_CG_POOLS");
    // atoi gives 0 for text that is no number, and so no pools.
    return text ? std::atoi(text) : quick;
}
