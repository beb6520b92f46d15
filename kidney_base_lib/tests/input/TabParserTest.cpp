/*
 * Checks TabParser, which reads one arc per line as source, recipient, score and age, separated by
 * spaces or tabs. When set to five columns, it also reads a donor id from the fifth value. Without
 * that column each arc has donor -1 and no per-patient donor sets or ages are filled. A bad line
 * stops the parse with a message quoting it.
 */
#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "input/TabParser.h"
#include "TestSupport.h"

TEST(TabParserTest, ReadsOneArcPerLine) {
    const struct {
        const char* name;
        std::string text;
        std::vector<ExternalArc> arcs;
    } cases[] = {
        {"empty file", "", {}},
        {"blank lines only", "\n  \n\t\n", {}},
        {"one line", "1 2 0.5 40\n", {{1, 2, -1, 40, 0.5, false}}},
        {"tabs, carriage return, no final line end", "1\t2\t0.5\t40\r", {{1, 2, -1, 40, 0.5, false}}},
        {"lines ended by CR alone, by CR and LF, and mixed",
         "1 2 0.5 40\r\r2 1 3 50\r\n\r\n3 1 2 60\n4 1 1 70\r",
         {{1, 2, -1, 40, 0.5, false},
          {2, 1, -1, 50, 3.0, false},
          {3, 1, -1, 60, 2.0, false},
          {4, 1, -1, 70, 1.0, false}}},
        {"fifth value ignored, blank lines skipped",
         "\n  1 2 0.5 40 99\n\n2 1 3 50\n",
         {{1, 2, -1, 40, 0.5, false}, {2, 1, -1, 50, 3.0, false}}},
        {"negative ids other than -1 pass", "-5 2 0.5 40", {{-5, 2, -1, 40, 0.5, false}}},
    };
    // Lines may end in CR, LF or CR LF, blank lines are skipped, extra values past the fourth are
    // ignored, and negative ids other than -1 are accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TabParser parser(4);
        auto input = ParseText(parser, c.text);
        EXPECT_EQ(ExternalArcs(*input), c.arcs);
        // The input holds the same manager pointer as the parser.
        EXPECT_EQ(input->GetIdMapperManager(), parser.GetIdMapperManager());
        EXPECT_TRUE(input->GetIdMapperManager()->GetPatientDonors()->empty());
        EXPECT_TRUE(input->GetIdMapperManager()->GetDonorAges()->empty());
    }
}

TEST(TabParserTest, NumbersPatientsInOrderOfFirstAppearance) {
    TabParser parser(4);
    auto input = ParseText(parser, "1 2 0.5 40\n3 1 0.5 40\n");
    const auto& entries = *input->GetEntries();
    // Patients are numbered as first seen: 1 -> 0 and 2 -> 1 on the first line, then 3 -> 2 on the
    // second, where 1 is already known.
    EXPECT_EQ(entries[0]->source, 0);
    EXPECT_EQ(entries[0]->recipient, 1);
    EXPECT_EQ(entries[1]->source, 2);
    EXPECT_EQ(entries[0]->donor, -1);
}

TEST(TabParserTest, RejectsLinesWithMissingValues) {
    const char* lines[] = {"1 2 0.5",    "1 -1 0.5 40", "-1 2 0.5 40", "1 2 -1 40",  "1 2 -1.0000000001 40",
                           "1 2 0.5 -1", "1,2,0.5,40",  "a b c d",     "1 2 nan 40", "1 99999999999 0.5 40"};
    // Each bad line sits between two good ones, padded with spaces, under every line ending. The
    // message quotes it without the padding. Refused values include ids and score of -1, age -1,
    // nan, commas, letters and a recipient past the int range.
    for (const char* end : {"\n", "\r", "\r\n"}) {
        for (const char* line : lines) {
            SCOPED_TRACE(line);
            TabParser parser(4);
            EXPECT_EQ(ParseError(parser, std::string("1 2 3 4") + end + "  " + line + " " + end + "2 1 3 4" + end),
                      std::string("There appears to be a problem with your input file near - ") + line);
        }
    }
}

TEST(TabParserTest, StopsOnAStreamFailure) {
    TabParser parser(4);
    std::istringstream in("1 2 0.5 40\n");
    // With failbit set the parser returns an empty input rather than throwing.
    in.setstate(std::ios::failbit);  // neither at its end nor readable
    auto input = parser.ParseStream(in);
    EXPECT_TRUE(input->GetEntries()->empty());
}

TEST(TabParserTest, FiveColumnsReadTheDonorId) {
    TabParser parser(4);
    parser.SetColumns(5);
    EXPECT_EQ(parser.GetColumns(), 5);
    auto input = ParseText(parser, "1 2 0.5 40 7\n");
    EXPECT_EQ(ExternalArcs(*input), (std::vector<ExternalArc>{{1, 2, 7, 40, 0.5, false}}));
    // A parser built with five columns refuses a line of four values.
    TabParser other(5);
    EXPECT_EQ(ParseError(other, "1 2 0.5 40\n"),
              "There appears to be a problem with your input file near - 1 2 0.5 40");
}

TEST(TabParserTest, LogsAroundTheParse) {
    LogCapture log;
    TabParser parser(4);
    ParseText(parser, "1 2 0.5 40\n");
    EXPECT_TRUE(log.Has("INFO", "Starting to parse file...."));
    EXPECT_TRUE(log.Has("INFO", "Finished parsing file...."));
}
