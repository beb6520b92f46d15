#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>

#include "E2eHarness.h"

namespace {

using ::testing::HasSubstr;

bool HasRecord(const std::vector<std::string>& records, const std::string& level, const std::string& message) {
    return std::any_of(records.begin(), records.end(), [&](const std::string& record) {
        return record.find(" : " + level + " : ") != std::string::npos && record.size() >= message.size() &&
               record.compare(record.size() - message.size(), message.size(), message) == 0;
    });
}

const char* const kPool = R"({"data": {
  "1": {"dage": 45, "sources": [11], "matches": [{"recipient": 12, "score": 10}]},
  "2": {"dage": 50, "sources": [12], "matches": [{"recipient": 11, "score": 5}]}}})";

TEST(InputFile, IsReadAndTheRunWritesItsReport) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.WriteFile("pool.json", kPool);
    RunResult result = run.Run({"-i", "pool.json"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, HasSubstr("<kidney_exchange"));
    const auto records = run.LogRecords();
    EXPECT_TRUE(HasRecord(records, "INFO", "Started parsing using JSON parser"));
    EXPECT_TRUE(HasRecord(records, "INFO", "Finished parsing file...."));
}

TEST(InputFile, FaultsAndAMissingWeightFileAreReported) {
    const struct {
        const char* pool;
        bool weightFile;
        const char* message;
    } cases[] = {
        {R"({"data": {"1": {"dage": 45, "sources": [-1]}}})", true,
         "Donor with id 1 has the negative source id -1; ids must be 0 or greater"},
        {"<data><entry donor_id=\"1\"><dage>200</dage></entry></data>", true,
         "XML integer element with upper bound of 150 was not met (Value was: 200)"},
        {"1 2 0.5\n", true, "There appears to be a problem with your input file near - 1 2 0.5"},
        {kPool, false, "Problem finding weight config file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        E2eHarness run;
        run.CopyRunTimeFiles();
        if (!c.weightFile) run.Remove("config/weight.json");
        run.WriteFile("pool.dat", c.pool);
        RunResult result = run.Run({"-i", "pool.dat"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, std::string("The application encountered a problem: \n\t") + c.message + "\n");
    }
}

// Errors of the pool are written to the log as every other failure is.
TEST(InputFile, ErrorsOfThePoolAreRecordedInTheLog) {
    const struct {
        const char* pool;  // nullptr: no pool file at all
        std::string message;
    } cases[] = {
        {"1 2 0.5\n", "There appears to be a problem with your input file near - 1 2 0.5"},
        {"{\"data\": ",
         "Problem parsing JSON file: * Line 1, Column 10 Syntax error: value, object or array expected."},
        {"<data><entry donor_id=\"x\"/></data>",
         "Problem converting one of the integer XML elements to an actual integer"},
        {nullptr, "Cannot find file pool.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        E2eHarness run;
        run.CopyRunTimeFiles();
        if (c.pool != nullptr) run.WriteFile("pool.dat", c.pool);
        const RunResult result = run.Run({"-i", "pool.dat"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.err, HasSubstr("The application encountered a problem: \n\t"));
        EXPECT_TRUE(HasRecord(run.LogRecords(), "ERROR", c.message)) << run.ReadFile("kidney_log.txt");
    }
}

// A pipe, standard input, a process substitution or a FIFO gives its text
// once: the pool is read once, and its form recognised from what was read.
TEST(InputFile, APoolThroughAPipeOrAFifoGivesTheReportOfTheFile) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.CopyFromSource("examples");
    // Every wait is bounded: a reader that opens the FIFO a second time finds
    // no writer and would wait for ever.
    const std::string program = "timeout 30 '" + std::string(KIDNEY_EXECUTABLE) + "' -a 0 -t json -i ";
    auto expectTheFilesReport = [&](const std::string& pool, const std::string& route, const std::string& script) {
        SCOPED_TRACE(pool + " through " + route);
        const RunResult file = run.Run({"-a", "0", "-t", "json", "-i", pool});
        ASSERT_EQ(file.exitStatus, 0) << file.err;
        EXPECT_THAT(file.out, HasSubstr("\"total_transplants\": 11,"));
        const RunResult result = run.Run({"-c", script}, "", "/bin/bash");
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, file.out);
    };
    for (const std::string form : {"txt", "json", "xml"}) {
        const std::string pool = "examples/example_pool." + form;
        expectTheFilesReport(pool, "a pipe to standard input", "cat " + pool + " | " + program + "/dev/stdin");
        expectTheFilesReport(pool, "a process substitution", program + "<(cat " + pool + ")");
    }
    // One form is enough for the FIFO: a reader that opens it twice waits out
    // the whole bound.
    const std::string pool = "examples/example_pool.txt";
    expectTheFilesReport(
        pool, "a FIFO",
        "mkfifo pool.fifo && { timeout 30 sh -c 'cat " + pool + " > pool.fifo' & } && " + program + "pool.fifo");
}

// A pool's lines may end with LF, CR LF or CR alone, in every form: the same
// report.  A pool followed by anything but white space (and, in JSON,
// comments) is refused, naming where that starts; an earlier report stays.
TEST(InputFile, AnyLineEndsReadAlikeAndTextAfterThePoolIsRefused) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.CopyFromSource("examples");
    const std::string report = "report.json";
    const std::string earlier = "{\"an earlier\": \"report\"}\n";
    auto reportOf = [&](const std::string& pool) {
        run.Remove(report);
        const RunResult result = run.Run({"-i", pool, "-t", "json", "-o", report});
        EXPECT_EQ(result.exitStatus, 0) << pool << ": " << result.err;
        return run.ReadFile(report);
    };
    // An example pool without its final line end.
    auto example = [&](const std::string& form) {
        std::string text = run.ReadFile("examples/example_pool." + form);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
        return text;
    };
    auto withEnds = [](const std::string& text, const char* end) {
        return std::regex_replace(text, std::regex("\n"), end);
    };
    // The number of the line after the text's last one, and n lines further.
    auto lineAfter = [](const std::string& text, int n = 0) {
        return std::to_string(std::count(text.begin(), text.end(), '\n') + 2 + n);
    };
    const std::string txt = example("txt");
    const std::string json = example("json");
    const std::string xml = example("xml");
    const std::string extraJson = ", Column 1\n  Extra non-whitespace after JSON value.\n";
    const std::string extraXml = "Problem parsing XML file: content outside the root element at line ";

    const struct {
        const char* what;
        const char* name;
        std::string pool;
        std::string same;     // the file whose report it gives; "": refused
        std::string message;  // the refusal
    } cases[] = {
        {"CR", "text.txt", withEnds(txt, "\r"), "examples/example_pool.txt", ""},
        {"CR LF", "text.txt", withEnds(txt, "\r\n"), "examples/example_pool.txt", ""},
        {"CR, a faulty line", "text.txt", "1 2 40.5 45\r2 1 17.2\r\r", "",
         "There appears to be a problem with your input file near - 2 1 17.2"},
        {"CR", "pool.json", withEnds(json, "\r"), "examples/example_pool.json", ""},
        {"white space and comments after it", "pool.json", json + "\r\n// the end\r/* of the pool */ \t\r",
         "examples/example_pool.json", ""},
        {"a second pool", "pool.json", json + "\n" + json, "", "* Line " + lineAfter(json) + extraJson},
        {"words", "pool.json", withEnds(json, "\r") + "\r\rany words", "", "* Line " + lineAfter(json, 1) + extraJson},
        {"CR", "pool.xml", withEnds(xml, "\r"), "examples/example_pool.xml", ""},
        {"white space, a comment and a processing instruction after it", "pool.xml",
         xml + "\n<!-- the end -->\r<?of the pool?>\n", "examples/example_pool.xml", ""},
        // The second pool's XML declaration is passed over, as at the start
        // of a document: its root element is where the fault is named.
        {"a second root element", "pool.xml", xml + "\n" + xml, "", extraXml + lineAfter(xml, 1) + ", column 1"},
        {"CR, a second root element", "pool.xml", withEnds(xml, "\r") + "\r\r<data/>", "",
         extraXml + lineAfter(xml, 1) + ", column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.what);
        run.WriteFile(c.name, c.pool);
        if (!c.same.empty()) {
            EXPECT_EQ(reportOf(c.name), reportOf(c.same));
            continue;
        }
        run.WriteFile(report, earlier);
        const RunResult result = run.Run({"-i", c.name, "-t", "json", "-o", report});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "The application encountered a problem: \n\t" + c.message + "\n");
        EXPECT_EQ(run.ReadFile(report), earlier);
    }
}

TEST(ExamplePool, TheThreeFormsGiveTheSameAnswer) {
    E2eHarness run;
    run.CopyRunTimeFiles();
    run.CopyFromSource("examples");
    auto report = [&](const std::string& form, std::vector<std::string> args) {
        args.insert(args.begin(), {"-i", "examples/example_pool." + form});
        const RunResult result = run.Run(args);
        EXPECT_EQ(result.exitStatus, 0) << form << ": " << result.err;
        return result.out;
    };
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"-t", "json", "-f", "peltov2"}}) {
        EXPECT_EQ(report("xml", args), report("json", args));
    }
    // Plain text has neither donor ids nor altruistic donors: without chains
    // the answer is the same apart from those.
    auto withoutDonors = [](const std::string& text) {
        return std::regex_replace(std::regex_replace(text, std::regex(R"(<donor id="\d+"/>\n)"), ""),
                                  std::regex(R"(donor="-?\d+")"), "donor=\"\"");
    };
    const std::string json = report("json", {"-a", "0"});
    EXPECT_THAT(json, HasSubstr("<total_transplants>11</total_transplants>"));
    EXPECT_THAT(json, HasSubstr("<donor id=\"15\"/>"));
    EXPECT_EQ(withoutDonors(report("txt", {"-a", "0"})), withoutDonors(json));
}

}  // namespace
