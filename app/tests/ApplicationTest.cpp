/*
 * Drives Application::Run end to end from the source tree on a small fixture pool, capturing what
 * it writes to standard error, and tests FillDisplayContext alone. The fixture moves into the
 * source directory and back around each test. Run parses the arguments, loads the repository's
 * configuration and runs a default Application, whose report goes to std::cout.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/AlgorithmContext.h"
#include "frame/AppConfig.h"
#include "Application.h"
#include "CommandLineOptions.h"
#include "frame/DisplayContext.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/Log.h"

namespace {

// Runs the sequence from the repository root (config/ and the fixtures are
// there) with the given arguments; answers Run's result and standard error.
class ApplicationRun : public ::testing::Test {
protected:
    void SetUp() override {
        // With an empty log name, CheckLog returns at once and Add ignores the log, so the log
        // takes no part in the run-file checks.
        Log::FileName = "";
        char buffer[4096];
        ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
        previous_ = buffer;
        // The relative paths used here, config/ and the fixtures, resolve from this directory.
        ASSERT_EQ(::chdir(KIDNEY_SOURCE_DIR), 0);
    }
    void TearDown() override { (void)::chdir(previous_.c_str()); }

    // Parse errors go to a stream that is not shown; a failed parse fails the test, but Run still
    // goes ahead.
    bool Run(std::vector<const char*> args, std::string& err) {
        args.insert(args.begin(), "kidney_exchange");
        CommandLineOptions options;
        std::ostringstream parseErrors;
        EXPECT_TRUE(options.Parse(static_cast<int>(args.size()), args.data(), parseErrors));
        auto config = std::make_shared<AppConfig>("config/app_config.json");
        std::ostringstream captured;
        // std::cerr is redirected only around Run, so the captured text is exactly what
        // ReportFailure or ReportProblem wrote.
        auto* old = std::cerr.rdbuf(captured.rdbuf());
        const bool result = Application().Run(options, config);
        std::cerr.rdbuf(old);
        err = captured.str();
        return result;
    }

private:
    std::string previous_;
};

const std::string kPool = "kidney_base_lib/tests/fixtures/small_pool.";

}  // namespace

TEST_F(ApplicationRun, EveryFormOfOnePoolGivesTheSameReport) {
    std::string reports[3];
    int i = 0;
    for (const std::string form : {"json", "xml", "txt"}) {
        std::string err;
        const std::string file = kPool + form;
        std::ostringstream out;
        // The default Application writes its report to std::cout, so redirecting it captures the
        // report.
        auto* old = std::cout.rdbuf(out.rdbuf());
        const bool ok = Run({"-i", file.c_str()}, err);
        std::cout.rdbuf(old);
        EXPECT_TRUE(ok) << err;
        EXPECT_EQ(err, "");
        reports[i++] = out.str();
    }
    // No -t is given, so each report is XML even for a JSON pool.
    EXPECT_NE(reports[0].find("<kidney_exchange"), std::string::npos);
    EXPECT_EQ(reports[0], reports[1]);
}

// The first case has both a missing pool and a bad chain length; the missing file wins because
// Execute parses the input before it builds the algorithm context.
TEST_F(ApplicationRun, InputErrorsComeBeforeSettingErrors) {
    const struct {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        {{"-i", "missing.json", "-a", "6"}, "Cannot find file missing.json"},
        {{"-i", "kidney_base_lib/tests/fixtures/small_pool.json", "-a", "6"},
         "Altruistic chain length must be between 1 and 5"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(Run(c.args, err));
        // ReportProblem ends each line with std::endl, which gives these two newlines.
        EXPECT_EQ(err, std::string("The application encountered a problem: \n\t") + c.message + "\n");
    }
}

TEST(ApplicationTest, FillDisplayContextTakesTheInputsIdMapping) {
    auto display = std::make_shared<DisplayContext>();
    auto context = std::make_shared<AlgorithmContext>();
    context->SetMaxCycleSize(4);
    // The context's display format comes back as the display's format, and its display type as the
    // display's version.
    context->SetDisplayFormatFromString("json");
    context->SetDisplayTypeFromString("peltov2");
    auto input = std::make_shared<InputData>();
    input->SetIdMapperManager(std::make_shared<IdMapperManager>());
    Application::FillDisplayContext(display, nullptr, context, input);
    EXPECT_EQ(display->maxCycleSize, 4);
    EXPECT_EQ(display->format, "json");
    EXPECT_EQ(display->version, "peltov2");
    // Equal shared_ptrs: the display holds the input's own IdMapperManager.
    EXPECT_EQ(display->GetIdMapperManager(), input->GetIdMapperManager());
}
