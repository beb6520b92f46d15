// Criterion scripts' limits, which pricing prunes by: the shipped ones bound
// every column of pools with donor ages far apart and weight files with a
// small max_age_diff, a script whose limit is too low still gets the
// optimum, and a huge cycle length does not stall the backarc limit.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RouteComparison.h"

namespace {

// One donor per patient, its age drawn from [youngest, oldest]; in plain
// text (source recipient score age) or JSON (donor 1000 + i of patient i).
std::string AgedPool(bool json, int pairs, double density, int youngest, int oldest, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> age(youngest, oldest);
    std::ostringstream out;
    if (json) out << "{\"data\": {";
    for (int i = 1; i <= pairs; ++i) {
        const int donorAge = age(random);
        std::vector<int> recipients;
        for (int r = 1; r <= pairs; ++r) {
            if (r != i && unit(random) < density) recipients.push_back(r);
        }
        if (recipients.empty()) recipients.push_back(i % pairs + 1);
        if (json) {
            out << (i > 1 ? ",\n" : "") << "\"" << 1000 + i << "\": {\"sources\": [" << i << "], \"dage\": " << donorAge
                << ", \"matches\": [";
        }
        for (std::size_t k = 0; k < recipients.size(); ++k) {
            const int score = 1 + static_cast<int>(random() % 100);
            if (json) {
                out << (k ? ", " : "") << "{\"recipient\": " << recipients[k] << ", \"score\": " << score << "}";
            } else {
                out << i << "\t" << recipients[k] << "\t" << score << "\t" << donorAge << "\n";
            }
        }
        if (json) out << "]}";
    }
    if (json) out << "}}";
    return out.str();
}

const Settings kForced = {{"col_gen_detect", kForcedColumnGeneration}};
const Settings kEnumerated = {{"col_gen_detect", kNoColumnGeneration}};

// A small overall factor, so that the tie-breaker of donors far apart in
// age outweighs the scores.
const char* const kSmallAgeDifference =
    R"({"age_weight": 3, "overall_factor": 1, "points_for_age_difference_under": 20, "max_age_diff": 20,
        "age_formula_factor": 1})";

// The weight criterion with a limit far below its columns' weights.
const char* const kLowLimitScript = R"(
function description() return "Maximise the overall weight, limit too low" end
function sense() return IPObjective.MAX end
function op() return KidneyConstraint.GEQ end
function all_integers() return false end
function cycle_coeff(cycle) return cycle:CycleWeight() end
function alt_coeff(index) return 0 end
function objective(cycles, num_altruistic)
  local values = {}
  local total = cycles:TotalNumberOfCycles()
  for i = 0, total - 1 do values[i + 1] = cycle_coeff(cycles:GetCycle(i)) end
  for i = 1, num_altruistic do values[total + i] = 0 end
  return values
end
function bound(holder)
  local value = 0
  for cycle in holder:ResultItor() do value = value + cycle_coeff(cycle) end
  return value
end
function limit(info) return 1 end
function dual(store) return 1e300 end
)";

struct PoolCase {
    const char* name;
    bool json;
    int youngest, oldest;
    const char* weights;  // config/weight.json, or null for the shipped one
    const char* optimal;
    std::vector<std::string> args;
};

// Branch and price, under each of `runs` seeds of its random draws, reaches
// what full enumeration reaches, criterion by criterion.
void CompareRoutes(const std::string& pool, const std::string& poolFile, const char* optimal,
                   const std::vector<std::pair<std::string, std::string>>& files, const std::vector<std::string>& args,
                   int runs) {
    Settings enumerated = kEnumerated;
    enumerated.emplace_back("optimal", std::string("\"") + optimal + "\"");
    Settings forced = kForced;
    forced.emplace_back("optimal", std::string("\"") + optimal + "\"");
    const Solved expected = Solve(pool, enumerated, args, files, poolFile);
    ASSERT_EQ(expected.result.exitStatus, 0) << expected.result.err;
    ASSERT_FALSE(expected.bounds.empty());
    for (int seed = 1; seed <= runs; ++seed) {
        SCOPED_TRACE("branch and price, seed " + std::to_string(seed));
        const Solved actual = Solve(pool, forced, args, files, poolFile, seed);
        ASSERT_EQ(actual.result.exitStatus, 0) << actual.result.err;
        ExpectSameBounds(expected, actual);
    }
}

TEST(ScriptLimits, ShippedLimitsHoldForDonorsFarApartInAge) {
    const PoolCase cases[] = {
        {"plain text, ages 15-494", false, 15, 494, nullptr, "weight", {"-c", "3", "-a", "0"}},
        {"plain text, ages 15-494, weight first",
         false,
         15,
         494,
         nullptr,
         "quick_effective:weight:size:pairwise",
         {"-c", "3", "-a", "0"}},
        {"JSON, ages 0-150, small max_age_diff", true, 0, 150, kSmallAgeDifference, "weight", {"-c", "3"}},
    };
    std::mt19937 random(110);
    for (const auto& c : cases) {
        for (int pool = 0; pool < 3; ++pool) {
            const unsigned seed = random();
            SCOPED_TRACE(std::string(c.name) + ", pool seed " + std::to_string(seed));
            std::mt19937 generator(seed);
            const std::string text = AgedPool(c.json, 40, 0.25, c.youngest, c.oldest, generator);
            std::vector<std::pair<std::string, std::string>> files;
            if (c.weights) files.emplace_back("config/weight.json", c.weights);
            CompareRoutes(text, c.json ? "pool.json" : "pool.txt", c.optimal, files, c.args, 4);
        }
    }
}

// A user's script whose limit is far too low, as the objective and as an
// earlier criterion's row: the answer is still the optimum, and the log
// says which script's limit is no bound.
TEST(ScriptLimits, ALimitTooLowStillGivesTheOptimum) {
    const std::vector<std::pair<std::string, std::string>> files = {{"constraints/lowweight.lua", kLowLimitScript}};
    std::mt19937 random(142);
    for (const char* optimal : {"lowweight", "lowweight:size"}) {
        const unsigned seed = random();
        SCOPED_TRACE(std::string(optimal) + ", pool seed " + std::to_string(seed));
        std::mt19937 generator(seed);
        const std::string pool = AgedPool(false, 40, 0.2, 15, 494, generator);
        CompareRoutes(pool, "pool.txt", optimal, files, {"-c", "3", "-a", "0"}, 2);
    }
    std::mt19937 generator(7);
    Settings forced = kForced;
    forced.emplace_back("optimal", "\"lowweight\"");
    const Solved run = Solve(AgedPool(false, 30, 0.2, 20, 70, generator), forced, {"-c", "3"}, files, "pool.txt");
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
    bool named = false;
    for (const auto& record : run.log) {
        named = named || record.find("lowweight.lua) is below the value") != std::string::npos;
    }
    EXPECT_TRUE(named);
}

// The backarc limit of a cycle length far beyond any pool answers at once.
TEST(ScriptLimits, AHugeCycleLengthAnswersAtOnce) {
    E2eHarness harness;
    harness.CopyRunTimeFiles();
    harness.CopyFromSource("examples");
    harness.EditFile("config/app_config.json", {{"\"col_gen_detect\"\\s*:\\s*\\{[^}]*\\}",
                                                 std::string("\"col_gen_detect\": ") + kForcedColumnGeneration},
                                                {"\"max_run_time_secs\"\\s*:\\s*[0-9]+", "\"max_run_time_secs\": 60"}});
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = harness.Run({"-i", "examples/example_pool.json", "-c", "2147483647"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // A few tenths of a second (the sanitizer's build: some seconds, over one
    // to start), against the run's limit of a minute were it to count up to
    // the length.
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(seconds, 30.0);
#else
    EXPECT_LT(seconds, 10.0);
#endif
}

}  // namespace
