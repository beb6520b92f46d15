// What a failed run says, and where: long input quoted in part, and memory
// running out recorded in the log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "E2eHarness.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A token of the input far longer than a message quotes (within the size
// of one command-line argument).
const int kTokenLength = 100000;
const std::string kNoted = "... (" + std::to_string(kTokenLength) + " characters)";

// A text made of the character c, kTokenLength characters in all.
std::string Token(char c, const std::string& start = "") { return start + std::string(kTokenLength - start.size(), c); }

// One two-way exchange in the JSON form, the first donor's key given.
std::string JsonPool(const std::string& firstKey, const std::string& firstScore = "10") {
    return R"({"data": {")" + firstKey + R"(": {"sources": [1], "dage": 40, "matches": [{"recipient": 2, "score": )" +
           firstScore + R"(}]}, "2": {"sources": [2], "dage": 45, "matches": [{"recipient": 1, "score": 20}]}}})";
}

// A token of many characters in each input form, in a configuration file and
// on the command line: the message quotes its start and its length, and
// neither standard error nor the log grows with it.
TEST(Messages, LongInputIsQuotedByItsStartAndItsLength) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        FileEdits config;     // of config/app_config.json
        std::string file;     // a file written, "path=content"
        std::string message;  // part of what the run writes
        bool quotes = true;   // the message quotes the token
    } cases[] = {
        {"plain-text line",
         {"-i", "pool.txt"},
         {},
         "pool.txt=" + Token('x', "1 2 ") + "\n",
         "There appears to be a problem with your input file near - 1 2 " + Token('x').substr(0, 96) + kNoted},
        {"JSON donor key",
         {"-i", "pool.json"},
         {},
         "pool.json=" + JsonPool(Token('k')),
         "Problem converting the donor id " + Token('k').substr(0, 100) + kNoted + " to an integer"},
        {"JSON number",
         {"-i", "pool.json"},
         {},
         "pool.json=" + JsonPool("1", Token('9', "1e")),
         "  '1e" + Token('9').substr(0, 98) + kNoted + "' is not a number."},
        {"XML donor id",
         {"-i", "pool.xml"},
         {},
         "pool.xml=<data><entry donor_id=\"" + Token('d') + "\"><dage>40</dage></entry></data>",
         "Problem converting one of the integer XML elements to an actual integer",
         false},
        {"app_config.json number",
         {"-i", "examples/example_pool.json"},
         {{"\"max_run_time_secs\"\\s*:\\s*0", "\"max_run_time_secs\": " + Token('9', "1e")}},
         "",
         "ERROR: * Line"},
        {"weight.json number",
         {"-i", "examples/example_pool.json"},
         {},
         "config/weight.json={\"age_weight\": " + Token('9', "1e") + "}",
         "' is not a number."},
        {"criterion name",
         {"-i", "examples/example_pool.json"},
         {{"\"optimal\"\\s*:\\s*\"[^\"]*\"", "\"optimal\": \"quick_effective:" + Token('n') + "\""}},
         "",
         "Cannot find a valid iteration corresponding to the name " + Token('n').substr(0, 100) + kNoted},
        {"column generation's time",
         {"-i", "examples/example_pool.json"},
         {{"\"col_gen_detect\"\\s*:\\s*\\{[^}]*\\}", "\"col_gen_detect\": {\"coin\": 0, \"cplex\": 0}"},
          {"\"max_col_gen_iteration_time\"\\s*:\\s*\"[^\"]*\"",
           "\"max_col_gen_iteration_time\": \"" + Token('1', "1:") + "\""}},
         "",
         "The max_col_gen_iteration_time \"1:" + Token('1').substr(0, 98) + kNoted + "\" is not of the form hh:mm:ss"},
        {"report type",
         {"-i", "examples/example_pool.json", "-t", Token('t')},
         {},
         "",
         "Unknown input type (" + Token('t').substr(0, 100) + kNoted + ") this must be one of xml or json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        E2eHarness run;
        run.CopyRunTimeFiles();
        run.CopyFromSource("examples/example_pool.json");
        if (!c.config.empty()) run.EditFile("config/app_config.json", c.config);
        if (!c.file.empty()) {
            const std::size_t split = c.file.find('=');
            run.WriteFile(c.file.substr(0, split), c.file.substr(split + 1));
        }
        const RunResult result = run.Run(c.args, "ulimit -t 60");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.out + result.err, HasSubstr(c.message));
        if (c.quotes) {
            EXPECT_THAT(result.out + result.err, HasSubstr(kNoted));
        }
        EXPECT_LT(result.out.size() + result.err.size(), 1000u) << result.out << result.err;
        if (run.Exists("kidney_log.txt")) {
            EXPECT_LT(run.ReadFile("kidney_log.txt").size(), 10000u);
        }
    }
}

// Settings of a million characters, far beyond what the command line takes:
// each is refused with its message, never a crash.  The time of branch and
// price was matched by a regular expression that recursed once per
// character and overflowed the stack from about 30,000 on.
TEST(Messages, ASettingOfAMillionCharactersIsRefusedWithItsMessage) {
    const std::string digits(1000000, '1');
    const std::string cut = digits.substr(0, 100);
    auto noted = [](std::size_t length) { return "... (" + std::to_string(length) + " characters)"; };
    auto time = [](const std::string& text) -> FileEdits {
        return {
            {"\"col_gen_detect\"\\s*:\\s*\\{[^}]*\\}", "\"col_gen_detect\": {\"coin\": 0, \"cplex\": 0}"},
            {"\"max_col_gen_iteration_time\"\\s*:\\s*\"[^\"]*\"", "\"max_col_gen_iteration_time\": \"" + text + "\""}};
    };
    const std::string isNotATime = "\" is not of the form hh:mm:ss";
    const struct {
        const char* name;
        FileEdits config;
        std::string message;
    } cases[] = {
        {"time of digits", time(digits), "The max_col_gen_iteration_time \"" + cut + noted(1000000) + isNotATime},
        {"hours of digits", time(digits + ":00:00"),
         "The max_col_gen_iteration_time \"" + cut + noted(1000006) + isNotATime},
        {"seconds of digits", time("00:00:" + digits),
         "The max_col_gen_iteration_time \"00:00:" + cut.substr(0, 94) + noted(1000006) + isNotATime},
        {"log level",
         {{"\"log_level\"\\s*:\\s*\"[^\"]*\"", "\"log_level\": \"" + digits + "\""}},
         "ERROR: The log level specified does not correspond to a valid log level"},
        {"seed limits nested",
         {{"\"random_seed_limits\"\\s*:\\s*\\[[^\\n]*\\]",
           "\"random_seed_limits\": " + std::string(1000000, '[') + std::string(1000000, ']')}},
         "ERROR: * Values nest deeper than 1000 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        E2eHarness run;
        run.CopyRunTimeFiles();
        run.CopyFromSource("examples/example_pool.json");
        run.EditFile("config/app_config.json", c.config);
        const RunResult result = run.Run({"-i", "examples/example_pool.json"}, "ulimit -t 60");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.out + result.err, HasSubstr(c.message));
        EXPECT_LT(result.out.size() + result.err.size(), 1000u);
    }
}

// Every failure the run reports on standard error has its ERROR record in
// the log, once: one raised without a record of its own (a setting the run
// refuses, a library's failure) gets it where the failure is reported, one
// recorded where it was raised gets no second.
TEST(Messages, EveryReportedFailureHasOneErrorRecord) {
    const struct {
        const char* name;
        std::vector<std::string> args;  // after "-i examples/example_pool.json"
        FileEdits config;               // of config/app_config.json
        const char* weights;            // config/weight.json; nullptr keeps it
        std::string message;
    } cases[] = {
        {"weight file",
         {},
         {},
         R"({"age_weight": "x"})",
         "The value of age_weight in the weight config file must be a number"},
        {"unknown solver",
         {},
         {{"\"solver\"\\s*:\\s*\"[^\"]*\"", "\"solver\": \"nosuch\""}},
         nullptr,
         "Unrecognised solver it must be one of coin, cplex, or gurobi"},
        {"solver without a back-end",
         {},
         {{"\"solver\"\\s*:\\s*\"[^\"]*\"", "\"solver\": \"gurobi\""}},
         nullptr,
         "There is no back-end for the solver gurobi; the solvers that can run are: coin, cplex"},
        {"column generation's time",
         {},
         {{"\"col_gen_detect\"\\s*:\\s*\\{[^}]*\\}", "\"col_gen_detect\": {\"coin\": 0, \"cplex\": 0}"},
          {"\"max_col_gen_iteration_time\"\\s*:\\s*\"[^\"]*\"", "\"max_col_gen_iteration_time\": \"x\""}},
         nullptr,
         "The max_col_gen_iteration_time \"x\" is not of the form hh:mm:ss"},
        {"chain length", {"-a", "6"}, {}, nullptr, "Altruistic chain length must be between 1 and 5"},
        {"report version", {"-f", "peltov3"}, {}, nullptr, "Unrecognised item to passed as ouput version arg."},
        // Recorded where they are raised.
        {"criterion name",
         {},
         {{"\"optimal\"\\s*:\\s*\"[^\"]*\"", "\"optimal\": \"quick_effective:nosuch\""}},
         nullptr,
         "Cannot find a valid iteration corresponding to the name nosuch"},
        {"report over the pool",
         {"-o", "examples/example_pool.json"},
         {},
         nullptr,
         "Cannot write the report to examples/example_pool.json: it is the pool examples/example_pool.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        E2eHarness run;
        run.CopyRunTimeFiles();
        run.CopyFromSource("examples/example_pool.json");
        if (!c.config.empty()) run.EditFile("config/app_config.json", c.config);
        if (c.weights != nullptr) run.WriteFile("config/weight.json", c.weights);
        std::vector<std::string> args = {"-i", "examples/example_pool.json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult result = run.Run(args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "The application encountered a problem: \n\t" + c.message + "\n");
        std::vector<std::string> errors;
        for (const std::string& record : run.LogRecords()) {
            if (record.find(" : ERROR : ") != std::string::npos) errors.push_back(record);
        }
        EXPECT_THAT(errors, ElementsAre(HasSubstr("]\t" + c.message)));
    }
}

// Expects the log's last record to be the out-of-memory record written at
// the given source file.
void ExpectOutOfMemoryRecord(const E2eHarness& run, const std::string& file) {
    const std::vector<std::string> records = run.LogRecords();
    ASSERT_FALSE(records.empty());
    const std::regex record("- [A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} : ERROR : \\[" +
                            file + ":[0-9]+\\]\tThe run ran out of memory");
    EXPECT_TRUE(std::regex_match(records.back(), record)) << records.back();
}

const char* const kOutOfMemory = "The application encountered a problem: \n\tThe run ran out of memory\n";

// A run that runs out of memory says so in the log too, wherever it ran out:
// the record is written without memory.
TEST(Messages, ARunOutOfMemoryWritesItsErrorRecord) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.CopyFromSource("examples/example_pool.json");
    // Large allocations failing: the first (the configuration's reading,
    // before the run starts), and every one from halfway through the run on,
    // so that memory stays short when the record is written.
    const std::string large = "export KIDNEY_FAIL_ALLOCATION_SIZE=4096 && ";
    const RunResult first = run.Run({"-i", "examples/example_pool.json"}, large + "export KIDNEY_FAIL_ALLOCATION=1",
                                    KIDNEY_FAILING_ALLOCATION_EXECUTABLE);
    EXPECT_EQ(first.err, kOutOfMemory);
    ExpectOutOfMemoryRecord(run, "main\\.cpp");

    const RunResult counting = run.Run({"-i", "examples/example_pool.json"},
                                       large + "export KIDNEY_FAIL_ALLOCATION=count",
                                       KIDNEY_FAILING_ALLOCATION_EXECUTABLE);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(counting.err, m, std::regex("allocations: ([0-9]+)"))) << counting.err;
    // From halfway on every large allocation fails: Cbc's driver then unwinds
    // with its whole search in plain pointers, and hundreds of its objects
    // are lost.  Suppressing them would take the driver's own entry point,
    // which also covers the program's code it calls back, so the leak
    // checker is off for this run alone; the out-of-memory sweep (one
    // failing allocation at a time) keeps it on for the program's paths.
    const RunResult halfway = run.Run(
        {"-i", "examples/example_pool.json"},
        large + "export ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" && export KIDNEY_FAIL_ALLOCATION_ONWARD=1 " +
            "KIDNEY_FAIL_ALLOCATION=" + std::to_string(std::stol(m[1].str()) / 2),
        KIDNEY_FAILING_ALLOCATION_EXECUTABLE);
    EXPECT_EQ(halfway.err, kOutOfMemory);
    ExpectOutOfMemoryRecord(run, "Application\\.cpp");

#if !defined(__SANITIZE_ADDRESS__)  // it reserves more address space than the limit leaves
    // A line of the pool beyond a real limit on the memory.
    run.WriteFile("pool.txt", "1 2 10 40\n2 1 10 40\n" + std::string(40 << 20, ' ') + "\n");
    const RunResult limited = run.Run({"-i", "pool.txt"}, "ulimit -v 150000");
    if (limited.exitStatus != 0) {  // else the line fitted after all
        EXPECT_EQ(limited.err, kOutOfMemory);
        ExpectOutOfMemoryRecord(run, "Application\\.cpp");
    }
#endif
}

}  // namespace
