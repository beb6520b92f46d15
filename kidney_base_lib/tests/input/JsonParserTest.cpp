/*
 * Checks that JsonParser reads a pool written as {"data": {donor id: donor object}} into arcs, and
 * that each fault it meets is both thrown and recorded at ERROR. A donor object carries "dage", a
 * "sources" list of patients, an optional "altruistic" flag and "matches" holding recipient and
 * score objects. One arc is made for each source and match pair. Arcs are compared in external ids
 * through ExternalArcs, and records are checked through LogCapture.
 */
#include <gtest/gtest.h>

#include "input/JsonParser.h"
#include "ParserTestSupport.h"
#include "TestSupport.h"

namespace {

// Wraps donor members in the root object and its "data" member.
std::string Data(const std::string& donors) { return "{\"data\": {" + donors + "}}"; }

// A donor member: key and the members of its object.
std::string Donor(const std::string& key, const std::string& members) { return "\"" + key + "\": {" + members + "}"; }

// One match to recipient 2 at score 0.9, shared by both donor builders below.
const std::string kMatch2 = "\"matches\": [{\"recipient\": 2, \"score\": 0.9}]";

// A paired donor aged 50 with the given sources and one match. Extra text, which must start with a
// comma, adds members after the matches.
std::string Paired(const std::string& key, const std::string& sources = "[1]", const std::string& extra = "") {
    return Donor(key, "\"dage\": 50, \"sources\": " + sources + ", " + kMatch2 + extra);
}

// An altruistic donor aged 40 with no sources member and one match.
std::string Altruist(const std::string& key, const std::string& extra = "") {
    return Donor(key, "\"dage\": 40, \"altruistic\": true, " + kMatch2 + extra);
}

}  // namespace

TEST(JsonParserTest, ReadsDonorsInKeyOrder) {
    // Arcs read as (source, recipient, donor, age, score, altruistic), in the order the parser
    // emits them. Donors come out sorted by key as text, so "10" precedes "9", and keys 3, 9, 8, 7
    // come out as 3, 7, 8, 9. Altruists without sources take source ids counting down from
    // 2147483647 in that order: 3 gets 2147483647 and 9 gets 2147483646. An altruist that names
    // one source keeps it.
    const struct {
        const char* name;
        std::string text;
        std::vector<ExternalArc> arcs;
    } cases[] = {
        {"minimal, with comments", "// pool\n" + Data(Paired("7") + " /* one donor */"), {{1, 2, 7, 50, 0.9, false}}},
        {"key 10 before key 9",
         Data(Donor("9", "\"dage\": 30, \"sources\": [3], " + kMatch2) + ", " + Paired("10")),
         {{1, 2, 10, 50, 0.9, false}, {3, 2, 9, 30, 0.9, false}}},
        {"key followed by letters, real age cut, null members absent",
         Data(Donor("7abc",
                    "\"dage\": 40.9, \"altruistic\": null, \"sources\": [1], " + kMatch2 + ", \"unknown\": [1]")),
         {{1, 2, 7, 40, 0.9, false}}},
        {"booleans read as numbers, null source as 0",
         Data(Donor("7", "\"dage\": 50, \"sources\": [null], \"matches\": [{\"recipient\": true, \"score\": false}]")),
         {{0, 1, 7, 50, 0.0, false}}},
        {"two sources, two matches",
         Data(Donor("7",
                    "\"dage\": 50, \"sources\": [1, 3], \"matches\": [{\"recipient\": 2, \"score\": 1}, "
                    "{\"recipient\": 4, \"score\": 2}]")),
         {{1, 2, 7, 50, 1, false}, {1, 4, 7, 50, 2, false}, {3, 2, 7, 50, 1, false}, {3, 4, 7, 50, 2, false}}},
        {"altruistic flags",
         Data(Altruist("3") + ", " + Altruist("9", ", \"altruistic\": \"true\"") + ", " +
              Paired("8", "[5]", ", \"altruistic\": \"false\"") + ", " + Paired("7", "[6]", ", \"altruistic\": false")),
         {{2147483647, 2, 3, 40, 0.9, true},
          {6, 2, 7, 50, 0.9, false},
          {5, 2, 8, 50, 0.9, false},
          {2147483646, 2, 9, 40, 0.9, true}}},
        {"altruist with one source", Data(Altruist("3", ", \"sources\": [12]")), {{12, 2, 3, 40, 0.9, true}}},
        {"paired donor without matches", Data(Donor("7", "\"dage\": 50, \"sources\": [1]")), {}},
        {"white space and comments after the pool, lines ended by CR alone",
         Data(Paired("7")) + "\r// a comment\r/* another */ \t\r\n",
         {{1, 2, 7, 50, 0.9, false}}},
        {"key given twice keeps the later value",
         Data(Paired("7", "[1]") + ", " + Paired("7", "[4]")),
         {{4, 2, 7, 50, 0.9, false}}},
    };
    // Other cases show these readings: a key such as "7abc" reads as 7, and age 40.9 is cut to 40.
    // Null members count as absent, true, false and a null source read as 1, 0 and 0, and unknown
    // members are skipped. Two sources and two matches give four arcs, source by source. A
    // repeated key keeps its later value, and a donor without matches adds no arc.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JsonParser parser;
        EXPECT_EQ(ExternalArcs(*ParseText(parser, c.text)), c.arcs);
    }
}

// An empty "data" object is treated like a missing one. Ages must lie from 0 to 150, ids below 0
// are refused for donors, sources and recipients, and 1e10 is not accepted as an integer
// recipient. Clashes between a synthetic altruist id and a real patient, and between an altruist's
// source and another donor's patient, are found whichever donor sorts first.
TEST(JsonParserTest, ReportsTheFirstFault) {
    const std::string intFound = "When trying to parse an int for key ";
    const struct {
        std::string text;
        std::string message;
        std::string record;  // "" : the message itself
    } cases[] = {
        {"[1]", "It appears that the root element is not an object", ""},
        {"{}", "No data element found in the JSON passed. Check the data format you are using.",
         "No data element found in the JSON passed"},
        {"{\"data\": {}}", "No data element found in the JSON passed. Check the data format you are using.",
         "No data element found in the JSON passed"},
        {"{\"data\": 5}", "No data element found in the JSON passed. Check the data format you are using.",
         "No data element found in the JSON passed"},
        {"{\"data\": [1]}",
         "The value of key data must be an object with the keys being donor_ids. Check the data format you are using.",
         "Key match_data is not an object"},
        {Data(Paired("")), "One of the donor ids appears to be empty", ""},
        {Data(Paired("abc")), "Problem converting the donor id abc to an integer", ""},
        {Data("\"7\": [1]"), "The value of donor 7 must be an object", ""},
        {Data(Donor("7", "\"sources\": [1]")), "Cannot find the key dage for one or more elements", ""},
        {Data(Donor("7", "\"dage\": \"50\"")),
         "It appears that you have something other than an integer value for one of the dage keys.",
         intFound + "dage found something other than an int."},
        {Data(Donor("7", "\"dage\": 151")), intFound + "dage the upper bound of 150 was not met (Value was: 151)", ""},
        {Data(Donor("7", "\"dage\": -1")), intFound + "dage the lower bound of 0 was not met (Value was: -1)", ""},
        {Data(Paired("7", "[1]", ", \"altruistic\": 1")), "The altruistic value of donor 7 must be true or false", ""},
        {Data(Paired("7", "[1]", ", \"altruistic\": \"yes\"")), "The altruistic value of donor 7 must be true or false",
         ""},
        {Data(Donor("7", "\"dage\": 50")), "Donor 7 has no sources", ""},
        {Data(Paired("7", "{\"a\": 1}")), "Sources element is not an array for donor 7", ""},
        {Data(Paired("7", "[]")), "There are no sources in the sources array for donor 7", ""},
        {Data(Paired("7", "[\"1\"]")),
         "It appears that you have something other than an integer value for a source id.",
         "When trying to parse a source id found something other than an integer."},
        {Data(Altruist("3", ", \"sources\": [1, 2]")),
         "Donor with id 3is an altruistic donor so cannot have multiple sources", ""},
        {Data(Donor("3", "\"dage\": 40, \"altruistic\": true")), "Cannot find matches element for donor id 3", ""},
        {Data(Donor("7", "\"dage\": 50, \"sources\": [1], \"matches\": []")),
         "Cannot find matches element for donor id 7", ""},
        {Data(Donor("7", "\"dage\": 50, \"sources\": [1], \"matches\": {\"a\": 1}")),
         "Matches element for donor 7 is not an array", ""},
        {Data(Donor("7", "\"dage\": 50, \"sources\": [1], \"matches\": [3]")),
         "Every element of the matches of donor 7 must be an object", ""},
        {Data(Donor("7", "\"dage\": 50, \"sources\": [1], \"matches\": [{\"recipient\": 2}]")),
         "Cannot find the key score for one or more elements", ""},
        {Data(Donor("7", "\"dage\": 50, \"sources\": [1], \"matches\": [{\"recipient\": 2, \"score\": \"x\"}]")),
         "It appears that you have something other than an double value for one of the score keys.",
         intFound + "score found something other than an int."},
        {Data(Donor("7", "\"dage\": 50, \"sources\": [1], \"matches\": [{\"recipient\": 1e10, \"score\": 1}]")),
         "It appears that you have something other than an integer value for one of the recipient keys.",
         intFound + "recipient found something other than an int."},
        // Ids of -1 (or below) mean "none" and are rejected.
        {Data(Paired("-1")), "The donor id -1 is negative; ids must be 0 or greater", ""},
        {Data(Paired("7", "[-1]")), "Donor with id 7 has the negative source id -1; ids must be 0 or greater", ""},
        {Data(Donor("7", "\"dage\": 50, \"sources\": [1], \"matches\": [{\"recipient\": -2, \"score\": 1}]")),
         "Donor with id 7 has the negative recipient id -2; ids must be 0 or greater", ""},
        // A real patient on a synthetic id, either way round; two altruists on one patient.
        {Data(Altruist("3") + ", " + Paired("7", "[2147483647]")),
         "The source id 2147483647 of donor with id 7 is also the id given to altruistic donor 3, which names no source",
         ""},
        {Data(Paired("2", "[2147483647]") + ", " + Altruist("3")),
         "Patient id 2147483647 is also the id given to altruistic donor 3, which names no source", ""},
        {Data(Altruist("3", ", \"sources\": [1]") + ", " + Altruist("9", ", \"sources\": [1]")),
         "Altruistic donors 3 and 9 both name patient 1 as their source", ""},
        // An altruist on a paired donor's patient, either way round.
        {Data(Paired("1", "[10]") + ", " + Altruist("9", ", \"sources\": [10]")),
         "Altruistic donor 9 names patient 10 as its source, who is the patient of donor 1", ""},
        {Data(Altruist("0", ", \"sources\": [10]") + ", " + Paired("1", "[3, 10]")),
         "Altruistic donor 0 names patient 10 as its source, who is the patient of donor 1", ""},
    };
    // The capture is made inside the loop, so each case's record is looked for in that case's own
    // capture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        JsonParser parser;
        EXPECT_EQ(ParseError(parser, c.text), c.message);
        // An empty record means the recorded text is the thrown message itself.
        EXPECT_TRUE(log.Has("ERROR", c.record.empty() ? c.message : c.record));
    }
}

// The reader's list of errors, one line each, is raised as it stands and
// recorded on one line.
TEST(JsonParserTest, InvalidJsonRaisesTheReadersErrorsAndRecordsThemOnOneLine) {
    // The reader's list puts each entry's detail on a new line indented by two spaces. The record
    // joins it into one line after a prefix.
    LogCapture log;
    JsonParser parser;
    const std::string message = ParseError(parser, "{\"data\": ");
    // Column 10 is the first column after `{"data": `, which is 9 characters long and ends before
    // any value.
    EXPECT_EQ(message, "* Line 1, Column 10\n  Syntax error: value, object or array expected.\n");
    EXPECT_TRUE(log.Has("ERROR",
                        "Problem parsing JSON file: * Line 1, Column 10 Syntax error: value, object or array "
                        "expected."))
        << log.Text();
}

// Anything after the pool but white space and comments (a second pool, any
// word) is the reader's error, naming the line and column where it starts.
TEST(JsonParserTest, TextAfterThePoolIsRefusedWhereItStarts) {
    const std::string pool = Data(Paired("7"));
    const struct {
        std::string text;
        const char* place;
    } cases[] = {
        {pool + "\n" + pool, "* Line 2, Column 1"},
        {pool + " // pool\r\r  words", "* Line 3, Column 3"},
        {pool + "\r\n/* c */ }", "* Line 2, Column 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        JsonParser parser;
        EXPECT_EQ(ParseError(parser, c.text), std::string(c.place) + "\n  Extra non-whitespace after JSON value.\n");
        EXPECT_TRUE(log.Has(
            "ERROR", std::string("Problem parsing JSON file: ") + c.place + " Extra non-whitespace after JSON value."))
            << log.Text();
    }
}

// The reader recurses once per level: nesting far deeper than its stack
// holds is refused with a message and its record, never a crash.
TEST(JsonParserTest, ValuesNestedTooDeepAreRefused) {
    // Builds the given number of opening brackets followed by as many closing ones.
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    LogCapture log;
    JsonParser parser;
    // One parser reads this text and then both refused ones. With the root, "data" and donor
    // objects around them, 990 arrays nest 993 levels deep and pass as an unknown member.
    EXPECT_EQ(ExternalArcs(*ParseText(parser, Data(Paired("7", "[1]", ", \"x\": " + nested(990))))),
              (std::vector<ExternalArc>{{1, 2, 7, 50, 0.9, false}}));
    // 1000 arrays already pass the limit, and a million give the same message without exhausting
    // the stack.
    for (const int levels : {1000, 1000000}) {
        SCOPED_TRACE(levels);
        EXPECT_EQ(ParseError(parser, Data(Paired("7", "[1]", ", \"x\": " + nested(levels)))),
                  "* Values nest deeper than 1000 levels\n");
    }
    EXPECT_TRUE(log.Has("ERROR", "Problem parsing JSON file: * Values nest deeper than 1000 levels")) << log.Text();
}

TEST(JsonParserTest, PairedDonorWithoutMatchesIsWarnedAbout) {
    LogCapture log;
    JsonParser parser;
    // "3" sorts before "7", so the altruist's synthetic source becomes patient 0 and recipient 2
    // patient 1. Donor 7 then numbers its source 1 as patient 2 and itself as donor 1, although it
    // has no matches and yields no arcs.
    auto input = ParseText(parser, Data(Altruist("3") + ", " + Donor("7", "\"dage\": 50, \"sources\": [1]")));
    EXPECT_TRUE(log.Has("INFO", "Started parsing using JSON parser"));
    EXPECT_TRUE(log.Has("DEBUG", "Found altruistic donor with id 3"));
    EXPECT_TRUE(log.Has("WARNING", "Matches element for donor 7 is empty."));
    EXPECT_EQ(input->GetIdMapperManager()->GetPatientMapper()->GetInternal(1), 2);
    EXPECT_EQ(input->GetIdMapperManager()->GetDonorMapper()->GetInternal(7), 1);
}
