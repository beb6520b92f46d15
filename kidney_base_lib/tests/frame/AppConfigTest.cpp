/*
 * Checks loading of the application's JSON settings into AppConfig and how they are copied into
 * the algorithm and display contexts. Each test writes its JSON to a temporary file that AppConfig
 * reads in its constructor. Defaults, type conversions, error messages and the 32-bit truncation
 * of the heuristic time are all checked through the public getters. The tests of the Fill methods
 * show that the random seeder and column generation tables are passed on as shared pointers, not
 * copies.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <unistd.h>

#include "frame/AlgorithmContext.h"
#include "frame/AppConfig.h"
#include "frame/DisplayContext.h"
#include "frame/KidneyException.h"

namespace {

std::shared_ptr<AppConfig> Load(const std::string& json) {
    // One file per process: ctest runs each test as a process of its own, in parallel.
    const std::string path = ::testing::TempDir() + "app_config_test_" + std::to_string(::getpid()) + ".json";
    {
        std::ofstream out(path, std::ios::trunc);
        out << json;
    }
    auto config = std::make_shared<AppConfig>(path);
    // AppConfig reads the file in its constructor, so the file can be deleted as soon as the
    // object exists.
    std::remove(path.c_str());
    return config;
}

std::string LoadError(const std::string& json) {
    try {
        Load(json);
    } catch (const KidneyException& e) {
        return e.what();
    }
    // This marker separates "no exception" from a thrown exception whose message is empty.
    return "<no error>";
}

TEST(AppConfigTest, AnEmptyObjectGivesEveryDefault) {
    auto config = Load("{}");
    EXPECT_EQ(config->GetLogLevel(), LogLevel::INFO);
    EXPECT_EQ(config->GetLogFile(), "kidney_log.txt");
    EXPECT_EQ(config->GetTemplatesDir(), "templates");
    EXPECT_EQ(config->GetConstraintsDir(), "constraints");
    EXPECT_EQ(config->GetOptimal(), "quick_effective:size:pairwise:backarc:weight");
    EXPECT_EQ(config->GetMaxRunTimeSecs(), 0);
    EXPECT_EQ(config->GetMaxHeuristicTimeSecs(), 180);
    EXPECT_FALSE(config->GetAbacusLogging());
    EXPECT_FALSE(config->GetAbacusPrintLp());
    EXPECT_EQ(config->GetSolver(), "coin");
    EXPECT_EQ(config->GetPricingSteps(), 100);
    EXPECT_EQ(config->GetFarkasPricingSteps(), 100);
    EXPECT_EQ(config->GetStrongBranchingCandidates(), 0);
    EXPECT_EQ(config->GetMaxColGenIterationTime(), "00:30:00");
    EXPECT_EQ(config->GetRandomSeederContext()->limits, RandomSeederContext::DefaultLimits());
    EXPECT_EQ(config->GetColGenDetectorData()->thresholds,
              (std::unordered_map<int32_t, int32_t>{{0, 100000}, {1, 400000}}));
}

TEST(AppConfigTest, TheShippedFileHoldsTheDefaults) {
    // KIDNEY_SOURCE_DIR comes from the build, so the shipped configuration is read from the source
    // tree.
    auto config = std::make_shared<AppConfig>(std::string(KIDNEY_SOURCE_DIR) + "/config/app_config.json");
    auto defaults = Load("{}");
    EXPECT_EQ(config->GetOptimal(), defaults->GetOptimal());
    EXPECT_EQ(config->GetRandomSeederContext()->limits, defaults->GetRandomSeederContext()->limits);
    // The shipped "coin" threshold is raised from the default 100000: on
    // this machine full enumeration stays far quicker than branch and price
    // up to pools of that size (see the README's benchmarks).
    EXPECT_EQ(config->GetColGenDetectorData()->thresholds,
              (std::unordered_map<int32_t, int32_t>{{0, 3000000}, {1, 400000}}));
    EXPECT_EQ(config->GetMaxHeuristicTimeSecs(), defaults->GetMaxHeuristicTimeSecs());
    EXPECT_EQ(config->GetMaxColGenIterationTime(), defaults->GetMaxColGenIterationTime());
}

TEST(AppConfigTest, ValuesAreReadAndConverted) {
    struct Case {
        std::string json;
        std::function<void(const AppConfig&)> check;
    };
    // Numbers are truncated toward zero: 10.9 gives 10, -0.5 gives 0 and is accepted, and true
    // reads as 1. The heuristic time keeps values beyond 32 bits, farkas_pricing_steps falls back
    // to pricing_steps when absent, and the seed limits are keyed and sorted by their first
    // element. An empty limits array keeps the defaults, "cplex" in col_gen_detect overrides key 1
    // alone, and the log level is matched regardless of case.
    const std::vector<Case> cases = {
        {R"({"max_run_time_secs": 10.9})", [](const AppConfig& c) { EXPECT_EQ(c.GetMaxRunTimeSecs(), 10); }},
        {R"({"max_run_time_secs": -0.5})", [](const AppConfig& c) { EXPECT_EQ(c.GetMaxRunTimeSecs(), 0); }},
        {R"({"max_run_time_secs": true})", [](const AppConfig& c) { EXPECT_EQ(c.GetMaxRunTimeSecs(), 1); }},
        {R"({"max_heuristic_time_secs": 5000000000})",
         [](const AppConfig& c) { EXPECT_EQ(c.GetMaxHeuristicTimeSecs(), 5000000000LL); }},
        {R"({"log_level": "WARNING"})", [](const AppConfig& c) { EXPECT_EQ(c.GetLogLevel(), LogLevel::WARNING); }},
        {R"({"log_level": "debug", "log_file": ""})",
         [](const AppConfig& c) {
             EXPECT_EQ(c.GetLogLevel(), LogLevel::DEBUG);
             EXPECT_EQ(c.GetLogFile(), "");
         }},
        {R"({"pricing_steps": 50})", [](const AppConfig& c) { EXPECT_EQ(c.GetFarkasPricingSteps(), 50); }},
        {R"({"pricing_steps": 50, "farkas_pricing_steps": 7})",
         [](const AppConfig& c) { EXPECT_EQ(c.GetFarkasPricingSteps(), 7); }},
        {R"({"random_seed_limits": [[300,0],[100,5]]})",
         [](const AppConfig& c) {
             EXPECT_EQ(c.GetRandomSeederContext()->limits, (std::map<int32_t, int32_t>{{100, 5}, {300, 0}}));
         }},
        {R"({"random_seed_limits": []})",
         [](const AppConfig& c) {
             EXPECT_EQ(c.GetRandomSeederContext()->limits, RandomSeederContext::DefaultLimits());
         }},
        {R"({"col_gen_detect": {"cplex": 0}})",
         [](const AppConfig& c) {
             EXPECT_EQ(c.GetColGenDetectorData()->thresholds.at(0), 100000);
             EXPECT_EQ(c.GetColGenDetectorData()->thresholds.at(1), 0);
             EXPECT_EQ(c.GetColGenDetectorData()->thresholds.count(2), 0u);
         }},
        {"// a comment\n{ /* here too */ \"constraints_dir\": \"rules\", \"unknown\": [1] }",
         [](const AppConfig& c) { EXPECT_EQ(c.GetConstraintsDir(), "rules"); }},
        {R"({"abacus_logging": true, "abacus_print_lp": 1, "solver": "cplex"})",
         [](const AppConfig& c) {
             EXPECT_TRUE(c.GetAbacusLogging());
             EXPECT_TRUE(c.GetAbacusPrintLp());
             EXPECT_EQ(c.GetSolver(), "cplex");
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        testCase.check(*Load(testCase.json));
    }
}

TEST(AppConfigTest, BadValuesRaiseTheirMessages) {
    // The check on max_run_time_secs applies to the value after truncation, so -1 fails while -0.5
    // passed above. In random_seed_limits only the first pair may have a zero limit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"max_run_time_secs": -1})", "max_ip_run_time_secs must be 0 or greater - 0 indicates no time limit "},
        {R"({"log_level": "verbose"})", "The log level specified does not correspond to a valid log level"},
        {R"({"random_seed_limits": 5})",
         "The key random_seed_limits must be an array of the form [[200,0],[400,20000]]"},
        {R"({"random_seed_limits": [[200]]})",
         "Each element in the random_seed_limits key array must be an array with two elements"},
        {R"({"random_seed_limits": [[0,0]]})",
         "Each limit in the random_seed_limits must be larger than zero apart from the first entry which can be 0"},
        {R"({"random_seed_limits": [[200,-1]]})",
         "Each limit in the random_seed_limits must be larger than zero apart from the first entry which can be 0"},
        {R"({"random_seed_limits": [[200,0],[400,0]]})",
         "Each limit in the random_seed_limits must be larger than zero apart from the first entry which can be 0"},
        {R"({"max_run_time_secs": "10"})", "Type is not convertible to double"},
        {R"({"log_file": 5})", "Type is not convertible to string"},
        {R"({"pricing_steps": 1e12})", "Real out of int range"},
        {R"({"pricing_steps": [1]})", "Type is not convertible to int"},
        {R"({"random_seed_limits": )" + std::string(1000000, '[') + std::string(1000000, ']') + "}",
         "* Values nest deeper than 1000 levels\n"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(LoadError(testCase.first), testCase.second) << testCase.first.substr(0, 100);
    }
    // A truncated document reports where parsing stopped.
    EXPECT_THAT(LoadError("{ \"log_file\": "), ::testing::HasSubstr("Line 1"));
}

TEST(AppConfigTest, AMissingFileNamesThePath) {
    try {
        AppConfig config("no/such/app_config.json");
        FAIL();
    } catch (const KidneyException& e) {
        EXPECT_STREQ(e.what(), "Problem finding app config file no/such/app_config.json");
    }
}

TEST(AppConfigTest, TheContextTakesTheLow32BitsOfTheHeuristicTime) {
    const struct {
        const char* json;
        int32_t expected;
    } cases[] = {
        {R"({"max_heuristic_time_secs": 30})", 30},
        {R"({"max_heuristic_time_secs": 5000000000})", 705032704},
        {R"({"max_heuristic_time_secs": 4294967296})", 0},
        {R"({"max_heuristic_time_secs": 2147483648})", -2147483647 - 1},
        {R"({"max_heuristic_time_secs": -1})", -1},
    };
    for (const auto& c : cases) {
        auto context = std::make_shared<AlgorithmContext>();
        Load(c.json)->FillAlgorithmContext(context);
        EXPECT_EQ(context->maxHeuristicTimeSecs, c.expected) << c.json;
    }
}

TEST(AppConfigTest, FillsTheContextsAndSharesItsTables) {
    auto config = Load(R"({"solver": "cplex", "optimal": "quick_effective:size", "pricing_steps": 9,
                           "max_heuristic_time_secs": 30, "templates_dir": "tpl/"})");
    auto context = std::make_shared<AlgorithmContext>();
    config->FillAlgorithmContext(context);
    EXPECT_EQ(context->GetSolver(), AlgorithmContext::CPLEX);
    EXPECT_EQ(context->GetOptimal(), "quick_effective:size");
    EXPECT_EQ(context->pricingSteps, 9);
    EXPECT_EQ(context->farkasPricingSteps, 9);
    EXPECT_EQ(context->maxHeuristicTimeSecs, 30);
    EXPECT_EQ(context->maxColGenIterationTime, "00:30:00");
    // The context receives the same table pointers the config holds, so changes through either are
    // seen by both.
    EXPECT_EQ(context->GetRandomSeederContext(), config->GetRandomSeederContext());
    EXPECT_EQ(context->colGenDetectorData, config->GetColGenDetectorData());

    auto display = std::make_shared<DisplayContext>();
    config->FillDisplayContext(display);
    // The trailing slash of "tpl/" is dropped when the display context is filled.
    EXPECT_EQ(display->templatesDir, "tpl");

    // Solver names are case-sensitive, and an unknown name fails only when FillAlgorithmContext
    // runs, not at load.
    auto badSolver = Load(R"({"solver": "CPLEX"})");
    EXPECT_THROW(badSolver->FillAlgorithmContext(std::make_shared<AlgorithmContext>()), KidneyException);
}

}  // namespace
