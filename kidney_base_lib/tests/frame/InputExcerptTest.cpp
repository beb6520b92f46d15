/*
 * Checks that InputExcerpt keeps the first hundred characters of a text and, when there are more,
 * appends "... (N characters)" with the full count. Multi-byte UTF-8 characters count as one each
 * and are never cut in half.
 */
#include <gtest/gtest.h>

#include <string>

#include "frame/InputExcerpt.h"

namespace {

// Repeats text n times.
std::string Times(const std::string& text, int n) {
    std::string repeated;
    for (int i = 0; i < n; ++i) repeated += text;
    return repeated;
}

// For "the cut inside a character", the text is "a" plus 150 two-byte é, so 151 characters. The
// hundred kept are "a" and 99 é, ending on a character boundary. The four-byte character at the
// end of the last case is likewise dropped whole and counted as one.
TEST(InputExcerptTest, KeepsTheFirstHundredCharactersAndTellsTheLength) {
    const std::string e = "\xC3\xA9";  // é, two bytes
    const struct {
        const char* name;
        std::string text;
        std::string excerpt;
    } cases[] = {
        {"empty", "", ""},
        {"a hundred", Times("a", 100), Times("a", 100)},
        {"a hundred and one", Times("a", 101), Times("a", 100) + "... (101 characters)"},
        {"many megabytes", std::string(50 << 20, '7'), Times("7", 100) + "... (52428800 characters)"},
        // Characters of several bytes count once and are never split.
        {"a hundred of two bytes", Times(e, 100), Times(e, 100)},
        {"a hundred and one of two bytes", Times(e, 101), Times(e, 100) + "... (101 characters)"},
        {"the cut inside a character", "a" + Times(e, 150), "a" + Times(e, 99) + "... (151 characters)"},
        {"a character of four bytes at the end", Times("b", 100) + "\xF0\x9F\x98\x80",
         Times("b", 100) + "... (101 characters)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InputExcerpt(c.text), c.excerpt);
    }
}

}  // namespace
