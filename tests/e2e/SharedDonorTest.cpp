// Pools in which a donor is named for several patients: that donor gives one
// kidney, whichever back-end solves the criteria.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include <json/json.h>

#include "E2eHarness.h"
#include "RouteComparison.h"

namespace {

struct SharedDonorCase {
    const char* name;
    const char* pool;
    int transplants;  // of the answer
    int backArcs;     // of the answer's cycles
};

// Donor 10 is named for several patients in each pool.
const SharedDonorCase kCases[] = {
    // 1 <-> 3 and 2 <-> 4 both need donor 10.
    {"two patients",
     R"({"data": {
      "10": {"sources": [1, 2], "dage": 40, "matches": [{"recipient": 3, "score": 50}, {"recipient": 4, "score": 50}]},
      "30": {"sources": [3], "dage": 40, "matches": [{"recipient": 1, "score": 50}]},
      "40": {"sources": [4], "dage": 40, "matches": [{"recipient": 2, "score": 50}]}}})",
     2, 0},
    // Three two-way exchanges, each needing donor 10.
    {"three patients",
     R"({"data": {
      "10": {"sources": [1, 2, 3], "dage": 40, "matches": [{"recipient": 4, "score": 50}, {"recipient": 5, "score": 50},
                                                           {"recipient": 6, "score": 50}]},
      "40": {"sources": [4], "dage": 40, "matches": [{"recipient": 1, "score": 50}]},
      "50": {"sources": [5], "dage": 40, "matches": [{"recipient": 2, "score": 50}]},
      "60": {"sources": [6], "dage": 40, "matches": [{"recipient": 3, "score": 50}]}}})",
     2, 0},
    // The chain 90 -> 1 ends with donor 10 giving to the waiting list, so it
    // cannot stand beside 2 <-> 3, where 10 gives to 3.
    {"chain",
     R"({"data": {
      "90": {"altruistic": true, "dage": 50, "matches": [{"recipient": 1, "score": 50}]},
      "10": {"sources": [1, 2], "dage": 40, "matches": [{"recipient": 3, "score": 50}]},
      "30": {"sources": [3], "dage": 40, "matches": [{"recipient": 2, "score": 50}]}}})",
     2, 0},
    // 10's two patients in one three-way exchange 1 -> 3 -> 2 -> 1, in
    // which 10 gives once (2 gives through donor 20).
    {"three-way",
     R"({"data": {
      "10": {"sources": [1, 2], "dage": 40, "matches": [{"recipient": 3, "score": 50}]},
      "20": {"sources": [2], "dage": 40, "matches": [{"recipient": 1, "score": 50}]},
      "30": {"sources": [3], "dage": 40, "matches": [{"recipient": 2, "score": 50}]}}})",
     3, 1},
    // 10 gives to its own patients 2 and 3, but 2 <-> 3 would need it twice:
    // no two-way exchange, so 2 -> 3 -> 4 -> 2 has no back arc.
    {"own patients",
     R"({"data": {
      "10": {"sources": [1, 2, 3], "dage": 40, "matches": [{"recipient": 2, "score": 50}, {"recipient": 3, "score": 50}]},
      "30": {"sources": [3], "dage": 40, "matches": [{"recipient": 4, "score": 50}]},
      "40": {"sources": [4], "dage": 40, "matches": [{"recipient": 2, "score": 50}]}}})",
     3, 0},
};

// Branch and price draws its start columns under this fixed seed, so that a
// failure repeats.
const int kSeed = 1;

RunResult RunPool(const std::string& pool, const std::string& solver, bool columnGeneration) {
    const Settings settings = {{"solver", "\"" + solver + "\""},
                               {"col_gen_detect", columnGeneration ? kForcedColumnGeneration : kNoColumnGeneration}};
    return Solve(pool, settings, {"-t", "json"}, {}, "pool.json", columnGeneration ? kSeed : kNoSeed).result;
}

TEST(SharedDonor, EveryDonorGivesOnceOnBothBackEnds) {
    for (const auto& c : kCases) {
        for (const auto& [solver, columnGeneration] :
             {std::pair<const char*, bool>{"coin", false}, {"cplex", false}, {"coin", true}, {"cplex", true}}) {
            SCOPED_TRACE(std::string(c.name) + " with " + solver +
                         (columnGeneration ? " (branch and price, seed " + std::to_string(kSeed) + ")" : ""));
            const RunResult result = RunPool(c.pool, solver, columnGeneration);
            ASSERT_EQ(result.exitStatus, 0) << result.err;
            EXPECT_EQ(result.err, "");
            Json::Value report;
            std::istringstream in(result.out);
            ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &report, nullptr)) << result.out;
            const Json::Value& answer = report["exchange_data"][0];
            EXPECT_EQ(answer["total_transplants"].asInt(), c.transplants);
            std::map<int, const Json::Value*> cycles;
            // Branch and price reports the cycles it collected, not all of them.
            for (const auto& cycle : report[columnGeneration ? "collected_cycles" : "all_cycles"]) {
                cycles[cycle["id"].asInt()] = &cycle;
            }
            std::multiset<int> donors;
            int backArcs = 0;
            for (const auto& id : answer["chosen_cycles"]) {
                ASSERT_EQ(cycles.count(id.asInt()), 1u);
                backArcs += (*cycles[id.asInt()])["backarcs"].asInt();
                for (const auto& pair : (*cycles[id.asInt()])["pairs"]) donors.insert(pair["donor"].asInt());
            }
            EXPECT_EQ(backArcs, c.backArcs);
            EXPECT_EQ(donors.count(10), 1u);
            EXPECT_EQ(std::set<int>(donors.begin(), donors.end()).size(), donors.size());
        }
    }
}

}  // namespace
