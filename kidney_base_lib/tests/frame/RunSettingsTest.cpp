// AlgorithmContext, DisplayContext and CustomTimer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "frame/AlgorithmContext.h"
#include "frame/CustomTimer.h"
#include "frame/DisplayContext.h"
#include "frame/KidneyException.h"

namespace {

// Runs the action and returns the message of any KidneyException it throws, or "<no error>" when
// it returns normally; exceptions of other types are not caught and fail the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const KidneyException& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(AlgorithmContextTest, ChainLengthMustLieBetweenZeroAndFive) {
    AlgorithmContext context;
    // The accepted values include 0 as well as the upper bound 5.
    for (int ok : {0, 1, 5}) {
        context.SetAltruisticChainLength(ok);
        EXPECT_EQ(context.GetAltruisticChainLength(), ok);
    }
    // -2147483647 is a large negative value, so the check covers more than values just below the
    // range.
    for (int bad : {6, -1, -2147483647}) {
        EXPECT_EQ(ErrorOf([&] { context.SetAltruisticChainLength(bad); }),
                  "Altruistic chain length must be between 1 and 5");
    }
    // Each rejected call throws without changing the value, so the last accepted value, 5, is
    // still there.
    EXPECT_EQ(context.GetAltruisticChainLength(), 5);
}

TEST(AlgorithmContextTest, NamesAreMatchedExactly) {
    // A fresh context starts with the OPTIMAL run type, the json format and the peltov1 display
    // type.
    AlgorithmContext context;
    EXPECT_EQ(context.GetRunType(), AlgorithmContext::OPTIMAL);
    EXPECT_EQ(context.GetDisplayFormatName(), "json");
    EXPECT_EQ(context.GetDisplayTypeName(), "peltov1");

    context.SetSolverFromString("gurobi");
    EXPECT_EQ(context.GetSolver(), AlgorithmContext::GUROBI);
    EXPECT_EQ(context.GetSolverName(), "gurobi");
    // An empty name is ignored rather than rejected: the solver stays GUROBI here, and the display
    // type below stays peltov1.
    context.SetSolverFromString("");
    EXPECT_EQ(context.GetSolver(), AlgorithmContext::GUROBI);
    // Names are matched case-sensitively: "CPLEX" and "PELTOV1" fail, although their lower-case
    // forms are accepted.
    EXPECT_EQ(ErrorOf([&] { context.SetSolverFromString("CPLEX"); }),
              "Unrecognised solver it must be one of coin, cplex, or gurobi");

    context.SetDisplayTypeFromString("");
    EXPECT_EQ(context.GetDisplayTypeName(), "peltov1");
    context.SetDisplayTypeFromString("peltov2");
    EXPECT_EQ(context.GetDisplayType(), AlgorithmContext::PELTOV2);
    EXPECT_EQ(ErrorOf([&] { context.SetDisplayTypeFromString("PELTOV1"); }),
              "Unrecognised item to passed as ouput version arg.");

    context.SetDisplayFormatFromString("xml");
    EXPECT_EQ(context.GetDisplayFormatName(), "xml");
    EXPECT_EQ(ErrorOf([&] { context.SetDisplayFormatFromString("html"); }),
              "Unrecognised item to passed as displayFormat arg.");

    // SetSolver and SetDisplayType take any cast value without checking it. Only the name getters
    // throw, and the solver message includes the number, 7 here.
    context.SetSolver(static_cast<AlgorithmContext::SolverType>(7));
    EXPECT_EQ(ErrorOf([&] { context.GetSolverName(); }), "No solver string matching solver 7");
    context.SetDisplayType(static_cast<AlgorithmContext::DisplayType>(9));
    EXPECT_EQ(ErrorOf([&] { context.GetDisplayTypeName(); }), "Cannot convert display to string");
}

// SetTemplatesDir drops at most one trailing '/', so "templates//" keeps one slash and "/" becomes
// empty; a trailing backslash is kept. SetFormat stores its argument in lower case.
TEST(DisplayContextTest, TemplatesDirLosesOneTrailingSlashAndFormatIsLowerCased) {
    DisplayContext display;
    const std::vector<std::pair<std::string, std::string>> dirs = {{"templates/", "templates"},
                                                                   {"templates//", "templates/"},
                                                                   {"templates", "templates"},
                                                                   {"templates\\", "templates\\"},
                                                                   {"", ""},
                                                                   {"/", ""}};
    for (const auto& dir : dirs) {
        display.SetTemplatesDir(dir.first);
        EXPECT_EQ(display.templatesDir, dir.second) << dir.first;
    }
    display.SetFormat("JSON");
    EXPECT_EQ(display.GetFormat(), "json");
}

TEST(DisplayContextTest, TemplatePathMustNameAnExistingFile) {
    namespace fs = std::filesystem;
    // TempDir keeps the files out of the source tree; a fixed subdirectory name lets each run
    // overwrite the previous run's file.
    const fs::path root = fs::path(::testing::TempDir()) / "display_context_test";
    fs::create_directories(root / "peltov1");
    std::ofstream(root / "peltov1" / "main.xml.tpl") << "x";

    DisplayContext display;
    display.SetTemplatesDir(root.string() + "/");
    display.SetFormat("XML");
    // The path is the directory with its slash trimmed, then "/", the version, "/main.", the
    // lower-cased format and ".tpl". The version was never set, so the default "peltov1" is used,
    // giving root/peltov1/main.xml.tpl.
    EXPECT_EQ(display.MainTemplate(), root.string() + "/peltov1/main.xml.tpl");

    // No file exists under peltov2, so MainTemplate throws and the message names the full path it
    // looked for.
    display.version = "peltov2";
    EXPECT_EQ(ErrorOf([&] { display.MainTemplate(); }),
              "Cannot find template file for " + root.string() + "/peltov2/main.xml.tpl");
    fs::remove_all(root);
}

// CustomTimer takes a limit in seconds and a start time in epoch seconds. A limit of 0 means no
// limit: time is always left, even 100000 s after the start, and SecondsLeft returns -1.
TEST(CustomTimerTest, ReportsTimeLeftAndNeverANegativeNumber) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    CustomTimer unlimited(0, now - 100000);
    EXPECT_TRUE(unlimited.IsTimeLeft());
    EXPECT_EQ(unlimited.SecondsLeft(), -1.0);

    CustomTimer running(100, now);
    EXPECT_TRUE(running.IsTimeLeft());
    EXPECT_GT(running.SecondsLeft(), 50.0);  // however busy the machine

    // Starting exactly the limit before now already counts as expired. After that SecondsLeft
    // stays at 0 and never goes negative: 60 s into a 5 s limit gives 0, not -55.
    CustomTimer expired(5, now - 5);
    EXPECT_FALSE(expired.IsTimeLeft());
    EXPECT_EQ(expired.SecondsLeft(), 0.0);
    CustomTimer longExpired(5, now - 60);
    EXPECT_EQ(longExpired.SecondsLeft(), 0.0);
}

// The loops see the timer's limit as a deadline: none for no limit, the
// same seconds left otherwise, named in the error text.
TEST(CustomTimerTest, GivesTheSameLimitAsADeadline) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const struct {
        const char* name;
        int64_t limit;
        int64_t startedAgo;
        bool none;
        bool expired;
        // SecondsLeft is checked against a range, because the clock can move between the call to
        // time() and the checks.
        double leastLeft;
        double mostLeft;
    } cases[] = {
        {"no limit", 0, 100000, true, false, 1e300, INFINITY},
        {"running", 100, 0, false, false, 50.0, 100.0},  // however busy the machine
        {"just expired", 5, 5, false, true, 0.0, 0.0},
        {"long expired", 5, 60, false, true, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CustomTimer timer(c.limit, now - c.startedAgo);
        const Deadline deadline = timer.GetDeadline();
        EXPECT_EQ(deadline.IsNone(), c.none);
        EXPECT_EQ(deadline.Expired(), c.expired);
        EXPECT_GE(deadline.SecondsLeft(), c.leastLeft);
        EXPECT_LE(deadline.SecondsLeft(), c.mostLeft);
        EXPECT_EQ(deadline.LimitSecs(), c.limit);
    }
}

}  // namespace
