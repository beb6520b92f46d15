/*
 * Checks EditFile, which applies each (pattern, replacement) pair in order to the file's text and
 * writes the file once, after the last edit. A pattern that matches nothing throws before that
 * write, so a refused list leaves the file as the earlier call left it. A missing file reads as
 * empty text, so any pattern fails to match and the call throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "E2eHarness.h"

namespace {

// An edit of a shipped file that no longer matches must stop the case, and
// leave the file as it was.
TEST(E2eHarness, EditsMustMatchOrTheFileStaysAsItWas) {
    E2eHarness run;
    run.WriteFile("config/app_config.json", "{\"solver\": \"coin\", \"max_run_time_secs\": 0}");
    run.EditFile("config/app_config.json", {{"\"solver\": \"[a-z]*\"", "\"solver\": \"cplex\""},
                                            {"\"max_run_time_secs\": 0", "\"max_run_time_secs\": 60"}});
    EXPECT_EQ(run.ReadFile("config/app_config.json"), "{\"solver\": \"cplex\", \"max_run_time_secs\": 60}");
    try {
        // The first edit matches and the second does not; the throw comes before the write, so the
        // changed solver is never saved.
        run.EditFile("config/app_config.json", {{"\"solver\": \"cplex\"", "\"solver\": \"coin\""},
                                                {"\"log_level\": \"info\"", "\"log_level\": \"debug\""}});
        ADD_FAILURE() << "an edit that matches nothing was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "the edit of config/app_config.json matches nothing: \"log_level\": \"info\"");
    }
    EXPECT_EQ(run.ReadFile("config/app_config.json"), "{\"solver\": \"cplex\", \"max_run_time_secs\": 60}");
    EXPECT_THROW(run.EditFile("config/missing.json", {{"x", "y"}}), std::runtime_error);
}

}  // namespace
