// What a failed run says, and where: long input quoted in part.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eHarness.h"

namespace {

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

}  // namespace
