// Whole runs rendered in every layout: each report must parse with a strict
// XML or JSON parser and every layout must carry the same answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "E2eHarness.h"

using ::testing::HasSubstr;

namespace {

#ifdef KIDNEY_PYTHON3
// The interpreter path is fixed at build time; without it kPython stays null and the ReportLayouts
// fixture skips its tests.
const char* const kPython = KIDNEY_PYTHON3;
#else
const char* const kPython = nullptr;
#endif

// Three pairs in a three-cycle with a back arc (2 gives back to 1), and an
// altruistic donor who can give only to patient 1.
const char* kThreeCyclePool = R"({"data": {
 "1": {"sources": [1], "dage": 40, "matches": [{"recipient": 2, "score": 10}]},
 "2": {"sources": [2], "dage": 45, "matches": [{"recipient": 3, "score": 20}, {"recipient": 1, "score": 5}]},
 "3": {"sources": [3], "dage": 50, "matches": [{"recipient": 1, "score": 30}]},
 "10": {"altruistic": true, "dage": 30, "matches": [{"recipient": 1, "score": 15}]}
}})";

// Two separate two-way exchanges.
const char* kTwoCyclePool = R"({"data": {
 "1": {"sources": [1], "dage": 40, "matches": [{"recipient": 2, "score": 10}]},
 "2": {"sources": [2], "dage": 45, "matches": [{"recipient": 1, "score": 20}]},
 "3": {"sources": [3], "dage": 50, "matches": [{"recipient": 4, "score": 30}]},
 "4": {"sources": [4], "dage": 55, "matches": [{"recipient": 3, "score": 40}]}
}})";

// An altruistic donor starts the only possible exchange, a chain of two pairs.
const char* kChainPool = R"({"data": {
 "1": {"sources": [1], "dage": 40, "matches": [{"recipient": 2, "score": 10}]},
 "2": {"sources": [2], "dage": 45},
 "10": {"altruistic": true, "dage": 30, "matches": [{"recipient": 1, "score": 15}]}
}})";

// Compatibilities that close no cycle.
const char* kNoCyclePool = R"({"data": {
 "1": {"sources": [1], "dage": 40, "matches": [{"recipient": 2, "score": 10}]},
 "2": {"sources": [2], "dage": 45, "matches": [{"recipient": 3, "score": 10}]},
 "3": {"sources": [3], "dage": 45}
}})";

// -1 and an empty string mean not read yet. raw keeps the whole summary text so that layouts can
// be compared in full, and CheckAllLayouts takes a negative weight to mean that no first summary
// is held.
struct Summary {
    int weight = -1;
    int total = -1;
    int twoWays = -1;
    std::string chosen;
    std::string unused;
    int cycles = -1;
    int transplants = -1;
    std::string description;
    std::string raw;
};

// Reads the value after "key": (with exactly one space) from flat JSON text without a parser. An
// array comes back with its brackets up to the next ']', a string comes back without its quotes,
// and anything else runs up to the next ',' or '}'. Given {"chosen": [1, 2], "total": 4}, chosen
// gives "[1, 2]" and total gives "4". A key that is not there gives "".
std::string Field(const std::string& json, const std::string& key) {
    const std::string tag = "\"" + key + "\": ";
    std::string::size_type start = json.find(tag);
    if (start == std::string::npos) return "";
    start += tag.size();
    if (json[start] == '[') return json.substr(start, json.find(']', start) - start + 1);
    if (json[start] == '"') {
        std::string text;
        for (std::string::size_type i = start + 1; i < json.size() && json[i] != '"'; ++i) {
            // A backslash is dropped and the character after it is kept as it is, so \" becomes a
            // plain quote.
            if (json[i] == '\\') ++i;
            text += json[i];
        }
        return text;
    }
    return json.substr(start, json.find_first_of(",}", start) - start);
}

// Parses the report with python3's strict parsers (tests/e2e/report_summary.py).
bool Summarise(const E2eHarness& run, const std::string& file, const std::string& format, const std::string& version,
               Summary& summary) {
    const std::string command = std::string(kPython) + " '" + KIDNEY_SOURCE_DIR + "/tests/e2e/report_summary.py' '" +
                                run.Dir() + "/" + file + "' " + format + " " + version + " > '" + run.Dir() +
                                "/summary.json'";
    // A nonzero exit from the script, for example when the report does not parse strictly, makes
    // the answer false and leaves the summary untouched.
    if (std::system(command.c_str()) != 0) return false;
    const std::string json = run.ReadFile("summary.json");
    summary.raw = json;
    // stoi throws when a numeric field is missing or is not a number, which fails the test instead
    // of returning false.
    summary.weight = std::stoi(Field(json, "weight"));
    summary.total = std::stoi(Field(json, "total"));
    summary.twoWays = std::stoi(Field(json, "two_ways"));
    summary.chosen = Field(json, "chosen");
    summary.unused = Field(json, "unused");
    summary.cycles = std::stoi(Field(json, "cycles"));
    summary.transplants = std::stoi(Field(json, "transplants"));
    summary.description = Field(json, "description");
    return true;
}

// The answer one case must produce. chosen and unused are compared as the text of JSON arrays,
// such as "[1, 2]".
struct ReportCase {
    std::string name;
    const char* pool;
    std::vector<std::string> args;
    int total;
    int twoWays;
    std::string chosen;
    std::string unused;
    int cycles;  // cycles and chains listed in the report
};

class ReportLayouts : public ::testing::Test {
protected:
    void SetUp() override {
        // Reports are checked only by parsing them with python3, so each test of this fixture is
        // skipped when no interpreter was configured.
        if (kPython == nullptr) {
            GTEST_SKIP() << "python3 is needed to parse the reports strictly";
        }
    }

    // Runs the case in all four layouts; every report must parse and agree.
    void CheckAllLayouts(E2eHarness& run, const ReportCase& c) {
        Summary first;
        // Four runs per case: peltov1 and peltov2, each in XML and JSON. Each run writes
        // report.<format> in the same directory, overwriting the earlier file of that format.
        for (const std::string version : {"peltov1", "peltov2"}) {
            for (const std::string format : {"xml", "json"}) {
                SCOPED_TRACE(c.name + " " + version + " " + format);
                const std::string file = "report." + format;
                std::vector<std::string> args = c.args;
                // The layout options are added after the case's own arguments.
                args.insert(args.end(), {"-f", version, "-t", format, "-o", file});
                RunResult result = run.Run(args);
                ASSERT_EQ(result.exitStatus, 0) << result.err;
                EXPECT_EQ(result.out, "");
                Summary summary;
                ASSERT_TRUE(Summarise(run, file, format, version, summary)) << run.ReadFile(file);
                EXPECT_EQ(summary.total, c.total);
                EXPECT_EQ(summary.twoWays, c.twoWays);
                EXPECT_EQ(summary.chosen, c.chosen);
                EXPECT_EQ(summary.unused, c.unused);
                EXPECT_EQ(summary.cycles, c.cycles);
                // The first summary becomes the reference. Each later one must equal its raw text,
                // so weight, transplants and description, which are not compared with the case,
                // must also agree across all four layouts.
                if (first.weight < 0) {
                    first = summary;
                } else {
                    EXPECT_EQ(summary.raw, first.raw) << "layouts disagree";
                }
            }
        }
    }
};

TEST_F(ReportLayouts, EveryLayoutParsesAndCarriesTheSameAnswer) {
    const std::vector<ReportCase> cases = {
        {"three-cycle with a back arc", kThreeCyclePool, {"-i", "pool.json"}, 3, 0, "[3]", "[10]", 3},
        {"cycle length 2", kThreeCyclePool, {"-i", "pool.json", "-c", "2"}, 2, 1, "[1]", "[10]", 2},
        {"no chains", kThreeCyclePool, {"-i", "pool.json", "-a", "0"}, 3, 0, "[2]", "[10]", 2},
        {"two-cycles only", kTwoCyclePool, {"-i", "pool.json"}, 4, 2, "[1, 2]", "[]", 2},
        {"chain of two pairs", kChainPool, {"-i", "pool.json", "-a", "2"}, 3, 0, "[2]", "[]", 2},
        {"chain of one pair", kChainPool, {"-i", "pool.json"}, 2, 1, "[1]", "[]", 1},
        {"no cycles", kNoCyclePool, {"-i", "pool.json"}, 0, 0, "[]", "[]", 0},
    };
    for (const ReportCase& c : cases) {
        // Each case gets a fresh directory, so one case's reports and edited files never reach the
        // next.
        E2eHarness run;
        run.CopyRunTimeFiles();
        run.WriteFile("pool.json", c.pool);
        CheckAllLayouts(run, c);
    }
}

TEST_F(ReportLayouts, FreeTextOfAScriptCannotBreakTheReport) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.WriteFile("pool.json", kTwoCyclePool);
    std::string script = run.ReadFile("constraints/size.lua");
    const std::string from = "return \"Maximise the number of transplants\"";
    // The replacement relies on the stock size.lua returning exactly this string.
    ASSERT_NE(script.find(from), std::string::npos);
    // The description mixes quotes, markup, an entity, a CDATA end, template braces and Lua
    // decimal escapes that make control characters. The check below looks only at the text up to
    // {{X}}.
    script.replace(script.find(from), from.size(), "return \"Say \\\"<b>&amp;</b>\\\" ]]> {{X}} \\1\\31\\127 end\"");
    run.WriteFile("constraints/odd.lua", script);
    // The new script is chosen through the optimal criterion, after quick_effective.
    run.EditFile("config/app_config.json", {{"\"optimal\": \"[^\"]*\"", "\"optimal\": \"quick_effective:odd\""}});

    for (const std::string version : {"peltov1", "peltov2"}) {
        for (const std::string format : {"xml", "json"}) {
            SCOPED_TRACE(version + " " + format);
            const std::string file = "report." + format;
            RunResult result = run.Run({"-i", "pool.json", "-f", version, "-t", format, "-o", file});
            ASSERT_EQ(result.exitStatus, 0) << result.err;
            Summary summary;
            ASSERT_TRUE(Summarise(run, file, format, version, summary)) << run.ReadFile(file);
            EXPECT_THAT(summary.description, HasSubstr("Say \"<b>&amp;</b>\" ]]> {{X}}"));
            EXPECT_EQ(summary.total, 4);
        }
    }
}

// Without -o, standard output holds the report alone: whatever else is
// written there during the run (a script's print and io.write, a command it
// starts) goes to standard error.
TEST_F(ReportLayouts, WhatAScriptWritesGoesToStandardErrorBesideAReportOnStandardOutput) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.WriteFile("pool.json", kTwoCyclePool);
    // Each kind of write comes before the stock size script's body. All of them must reach
    // standard error, leaving standard output as the report alone.
    run.WriteFile("constraints/chatty.lua",
                  "print('from print') io.write('from io.write\\n') io.stdout:write('from io.stdout\\n') "
                  "os.execute('echo from a command')\n" +
                      run.ReadFile("constraints/size.lua"));
    run.EditFile("config/app_config.json", {{"\"optimal\": \"[^\"]*\"", "\"optimal\": \"quick_effective:chatty\""}});
    for (const std::string format : {"json", "xml"}) {
        SCOPED_TRACE(format);
        const RunResult toStdout = run.Run({"-i", "pool.json", "-t", format});
        ASSERT_EQ(toStdout.exitStatus, 0) << toStdout.err;
        for (const char* text : {"from print\n", "from io.write\n", "from io.stdout\n", "from a command\n"}) {
            EXPECT_THAT(toStdout.err, HasSubstr(text));
        }
        // The captured standard output is written to a file so the same strict parser can check
        // that nothing else got into it.
        run.WriteFile("stdout." + format, toStdout.out);
        Summary summary;
        EXPECT_TRUE(Summarise(run, "stdout." + format, format, "peltov1", summary)) << toStdout.out;
        EXPECT_EQ(summary.total, 4);
    }
}

TEST(ReportOutput, StandardOutputCarriesTheReportWithNothingAdded) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.WriteFile("pool.json", kTwoCyclePool);
    RunResult toStdout = run.Run({"-i", "pool.json", "-t", "json"});
    ASSERT_EQ(toStdout.exitStatus, 0) << toStdout.err;
    // When a run writes nothing else, standard error stays empty.
    EXPECT_EQ(toStdout.err, "");
    RunResult toFile = run.Run({"-i", "pool.json", "-t", "json", "-o", "out.json"});
    ASSERT_EQ(toFile.exitStatus, 0);
    EXPECT_EQ(toFile.out, "");
    // A report written with -o must match, byte for byte, the report written to standard output.
    EXPECT_EQ(run.ReadFile("out.json"), toStdout.out);
    ASSERT_FALSE(toStdout.out.empty());
    EXPECT_EQ(toStdout.out.back(), '}');
}

TEST(ReportOutput, AFileThatCannotBeWrittenIsAReportedError) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.WriteFile("pool.json", kTwoCyclePool);
    // A directory that does not exist makes the target impossible to create, and the error must
    // name the path as it was given.
    RunResult result = run.Run({"-i", "pool.json", "-o", "no_such_dir/report.xml"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.err, HasSubstr("no_such_dir/report.xml"));
}

TEST(ReportOutput, AMissingTemplateLeavesAnExistingFileAsItWas) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.WriteFile("pool.json", kTwoCyclePool);
    run.WriteFile("report.xml", "previous report");
    // The template is needed before anything is written, so the run fails and the earlier
    // report.xml must keep its text.
    run.Remove("templates/peltov1/result.xml.tpl");
    RunResult result = run.Run({"-i", "pool.json", "-o", "report.xml"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.err, HasSubstr("Cannot find template file for templates/peltov1/result.xml.tpl"));
    EXPECT_EQ(run.ReadFile("report.xml"), "previous report");
}

}  // namespace
