#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "E2eHarness.h"

namespace {

// Runs the shipped configuration with the given solver on the example pool
// and answers the JSON report.
RunResult RunExample(const std::string& solver) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.CopyFromSource("examples/example_pool.json");
    run.EditFile("config/app_config.json", {{"\"solver\"\\s*:\\s*\"[a-z]*\"", "\"solver\": \"" + solver + "\""}});
    return run.Run({"-i", "examples/example_pool.json", "-t", "json"});
}

// The first value of a numeric key of the report ("" when missing).
std::string Value(const std::string& report, const std::string& key) {
    std::smatch match;
    return std::regex_search(report, match, std::regex("\"" + key + "\"\\s*:\\s*([0-9.eE+-]+)")) ? match[1].str() : "";
}

TEST(CplexSetting, RunsTheDefaultCriteriaToTheSameAnswerAsCoin) {
    const RunResult cplex = RunExample("cplex");
    const RunResult coin = RunExample("coin");
    ASSERT_EQ(cplex.exitStatus, 0) << cplex.err;
    EXPECT_EQ(cplex.err, "");
    EXPECT_NE(cplex.out.find("\"description\": \"(CPLEX) "), std::string::npos) << cplex.out.substr(0, 400);
    for (const char* key : {"weight", "total_transplants", "two_ways", "three_ways"}) {
        EXPECT_NE(Value(cplex.out, key), "") << key;
        EXPECT_EQ(Value(cplex.out, key), Value(coin.out, key)) << key;
    }
}

}  // namespace
