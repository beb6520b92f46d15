/*
 * Checks ReportText::Clean against a table of inputs. Valid UTF-8, tab, line feed and carriage
 * return pass through unchanged, and other control bytes, NUL included, become spaces. Each byte
 * of a sequence that cannot be kept becomes one replacement character, so the expected length
 * follows the byte count.
 */
#include <gtest/gtest.h>

#include <string>

#include "report/ReportText.h"

namespace {

struct CleanCase {
    const char* name;
    std::string text;
    std::string clean;
};

TEST(ReportTextTest, CleanKeepsValidTextAndReplacesWhatNoEscapingCanMend) {
    // U+FFFD in UTF-8, as its own case below names it; that case shows it passes through
    // unchanged.
    const std::string replacement = "\xEF\xBF\xBD";
    // For example, the three bytes of the surrogate case give three replacements, while U+FFFE and
    // U+FFFF each give only one.
    const CleanCase cases[] = {
        {"plain text", "Maximise \"size\" <b>&</b>", "Maximise \"size\" <b>&</b>"},
        {"tab, line feed, carriage return", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"other controls",
         std::string("a\x01"
                     "b\x1f"
                     "c\b\fd") +
             '\0' + "e",
         "a b c  d e"},
        {"delete is a character",
         "a\x7f"
         "b",
         "a\x7f"
         "b"},
        {"two, three and four byte forms", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"latin-1 byte",
         "Gr\xF6"
         "\xDF"
         "e",
         "Gr" + replacement + replacement + "e"},
        {"truncated sequence at the end", "ab\xE2\x82", "ab" + replacement + replacement},
        {"overlong form", "\xC0\xAF", replacement + replacement},
        {"surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
        {"U+FFFE and U+FFFF",
         "a\xEF\xBF\xBE"
         "b\xEF\xBF\xBF",
         "a" + replacement + "b" + replacement},
        {"U+FFFD itself", replacement, replacement},
        {"empty", "", ""},
    };
    for (const CleanCase& c : cases) {
        // The case name labels a failing comparison, and the loop goes on, so one run reports
        // every case that differs.
        EXPECT_EQ(c.clean, ReportText::Clean(c.text)) << c.name;
    }
}

}  // namespace
