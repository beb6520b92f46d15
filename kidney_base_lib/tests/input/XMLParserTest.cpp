/*
 * Runs XMLParser over documents assembled from small string builders and checks what comes out:
 * the arcs in the order they are read, how patients and donors are numbered, the exact message of
 * the first fault, and the log records written along the way. The builders in the anonymous
 * namespace compose a <data> root from paired and altruistic entries, sources and matches, so each
 * case states only what differs. Every case creates its own parser. ParseText, ParseError,
 * ExternalArcs and LogCapture come from the included test support.
 */
#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "TestSupport.h"
#include "input/XMLParser.h"

namespace {

// Wraps entries in the <data> root that the parser looks for; any other root gives the "Cannot
// find root element" fault.
std::string Data(const std::string& entries) { return "<data>" + entries + "</data>"; }

// One paired donor with the given sources and (recipient, score) matches.
std::string Paired(int donor, const std::string& sources, const std::string& matches, int age = 50) {
    // Sources are wrapped in <sources> here, but matches go in as given. Callers pass Matches(...)
    // or an empty string to leave the <matches> element out, as the warning test does. The default
    // age of 50 is the one the expected arcs carry.
    return "<entry donor_id=\"" + std::to_string(donor) + "\"><dage>" + std::to_string(age) + "</dage><sources>" +
           sources + "</sources>" + matches + "</entry>";
}

std::string Match(const std::string& recipient, const std::string& score) {
    // Recipient and score go in as raw text, so cases can give values such as " 2" or "0.75abc" to
    // reach the conversion rules.
    return "<match><recipient>" + recipient + "</recipient><score>" + score + "</score></match>";
}

std::string Matches(const std::string& matches) { return "<matches>" + matches + "</matches>"; }

std::string Source(const std::string& id) { return "<source>" + id + "</source>"; }

// levels elements nested inside one another (an empty one innermost).
std::string Nested(int levels, const std::string& open, const std::string& close) {
    // Nested(2, "<x>", "</x>") gives "<x><x></x></x>": two levels, to which the <data> root adds
    // one more.
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

std::string Altruist(int donor, const std::string& sources, const std::string& matches) {
    // Unlike Paired, sources go in as given, so callers wrap them in <sources> themselves or pass
    // an empty string to leave the element out; the age is always 40 and the altruistic flag true.
    return "<entry donor_id=\"" + std::to_string(donor) + "\"><altruistic>true</altruistic><dage>40</dage>" + sources +
           matches + "</entry>";
}

}  // namespace

TEST(XMLParserTest, ReadsArcsInDocumentOrder) {
    // m2 is a single match to patient 2 with score 0.9, shared by most cases.
    const auto m2 = Matches(Match("2", "0.9"));
    // Expected arcs list, as the cases show, source, recipient, donor, age, score and the
    // altruistic flag. Two sources with three matches give every source crossed with every match,
    // source by source. Altruists without a source get ids counting down from 2147483647, the
    // largest int, and donor 3 gets the same id again when it appears twice.
    const struct {
        const char* name;
        std::string text;
        std::vector<ExternalArc> arcs;
    } cases[] = {
        {"minimal", Data(Paired(7, Source("1"), m2)), {{1, 2, 7, 50, 0.9, false}}},
        {"attribute in capitals, other elements ignored",
         "<?xml version=\"1.0\"?><data><entry DONOR_ID=\"7\" x=\"1\"><note/><dage>50</dage><sources>" + Source("1") +
             "</sources>" + m2 + "</entry><other/></data>",
         {{1, 2, 7, 50, 0.9, false}}},
        {"two sources, three matches",
         Data(Paired(7, Source("1") + Source("3"), Matches(Match("2", "1") + Match("4", "2") + Match("5", "3")))),
         {{1, 2, 7, 50, 1, false},
          {1, 4, 7, 50, 2, false},
          {1, 5, 7, 50, 3, false},
          {3, 2, 7, 50, 1, false},
          {3, 4, 7, 50, 2, false},
          {3, 5, 7, 50, 3, false}}},
        {"score followed by letters, age at the bound",
         Data(Paired(7, Source("1"), Matches(Match(" 2", "0.75abc")), 150)),
         {{1, 2, 7, 150, 0.75, false}}},
        {"altruists without sources get synthetic ids",
         Data(Altruist(3, "", m2) + Altruist(9, "", Matches(Match("4", "1"))) + Altruist(3, "", m2)),
         {{2147483647, 2, 3, 40, 0.9, true}, {2147483646, 4, 9, 40, 1, true}, {2147483647, 2, 3, 40, 0.9, true}}},
        {"altruist with one source",
         Data(Altruist(3, "<sources>" + Source("12") + "</sources>", m2)),
         {{12, 2, 3, 40, 0.9, true}}},
        {"paired donor without matches", Data(Paired(7, Source("1"), "")), {}},
        {"white space, comments and processing instructions after the root, lines ended by CR alone",
         Data(Paired(7, Source("1"), m2)) + "\r<!-- <data/> -->\r\n\t<?pi <data/> ?>\r",
         {{1, 2, 7, 50, 0.9, false}}},
        // 1,000 levels with <data>; what looks like tags in comments,
        // CDATA and attribute values opens nothing.
        {"deepest nesting accepted",
         Data("<!-- <x> --><![CDATA[<x>]]><y a=\"<x>\" b='/>'/>" + Nested(999, "<x a=\"/>\">", "</x>") +
              Paired(7, Source("1"), m2)),
         {{1, 2, 7, 50, 0.9, false}}},
    };
    // Each case gets a fresh parser, and SCOPED_TRACE adds the case name to any failure message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XMLParser parser;
        EXPECT_EQ(ExternalArcs(*ParseText(parser, c.text)), c.arcs);
    }
}

TEST(XMLParserTest, NumbersPatientsAndDonorsAsRead) {
    XMLParser parser;
    auto input = ParseText(parser, Data(Paired(7, Source("1"), "") + Paired(8, Source("4"), Matches(Match("2", "1")))));
    // Patients get internal numbers in the order their ids are first read: 1 from donor 7 is 0, 4
    // from donor 8 is 1 and recipient 2 is 2. Donors are numbered in entry order, so 8 is 1.
    auto manager = input->GetIdMapperManager();
    EXPECT_EQ(manager->GetPatientMapper()->GetInternal(1), 0);  // a donor without matches is numbered too
    EXPECT_EQ(manager->GetPatientMapper()->GetInternal(4), 1);
    EXPECT_EQ(manager->GetPatientMapper()->GetInternal(2), 2);
    EXPECT_EQ(manager->GetDonorMapper()->GetInternal(8), 1);
    // Only source patients appear, each with the donors naming it; recipient 2 has no entry here,
    // and each donor maps to its age.
    EXPECT_EQ(*manager->GetPatientDonors(), (PatientDonorMap{{0, {0}}, {1, {1}}}));
    EXPECT_EQ(*manager->GetDonorAges(), (DonorAgeMap{{0, 50}, {1, 50}}));
}

// Every fault is an "ERROR" record too.
TEST(XMLParserTest, ReportsTheFirstFault) {
    // Each case expects the full message of its first fault. Line and column start at 1, so
    // "<data><entry>", which has 13 characters, ends at column 14. A CR alone or a CR LF pair ends
    // one line. The nesting limit counts <data>: 1,000 <x> levels inside it make 1,001 and fail,
    // where 999 passed in the first test. Element names are case sensitive (<Dage> leaves "dage"
    // unfound), although the donor_id attribute is not.
    const auto m2 = Matches(Match("2", "0.9"));
    const auto s1 = "<sources>" + Source("1") + "</sources>";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"<data><entry>", "Problem parsing XML file: unexpected end of data at line 1, column 14"},
        {"<root/>", "Cannot find root element <data> in XML data"},
        // Whatever follows the root element, on the line and column where it
        // starts, counted in the text as read (rapidxml ends names in place).
        {"<data\n>\n</data>\n<data></data>\n",
         "Problem parsing XML file: content outside the root element at line 4, column 1"},
        {"<data/>\r<!-- c -->\r  <other/>",
         "Problem parsing XML file: content outside the root element at line 3, column 3"},
        {"<data a='1&amp;\n'>\r\n</data>\r\n\r\n<![CDATA[x]]>",
         "Problem parsing XML file: content outside the root element at line 5, column 1"},
        {"<other/><data/>", "Problem parsing XML file: content outside the root element at line 1, column 9"},
        {"<![CDATA[x]]><data/>", "Problem parsing XML file: content outside the root element at line 1, column 1"},
        {"<data/>\r\rwords", "Problem parsing XML file: expected < at line 3, column 1"},
        {Data(Nested(1000, "<x>", "</x>")), "Problem parsing XML file: elements nest deeper than 1000 levels"},
        // Far beyond what the stack of the recursive parser holds.
        {Data(Nested(50000, "<x>", "</x>")), "Problem parsing XML file: elements nest deeper than 1000 levels"},
        {Data("<entry><dage>5</dage></entry>"), "Could not find a donor attribute attached to at least one entry."},
        {Data("<entry donor_id=\"x\"/>"), "Problem converting one of the integer XML elements to an actual integer"},
        {Data("<entry donor_id=\"7\"><altruistic>True</altruistic></entry>"),
         "Problem converting the altruistic element to a boolean. Make sure the value is true or false, case sensitive."},
        {Data("<entry donor_id=\"7\"><Dage>5</Dage></entry>"),
         "At least one element is missing an XML entry for \"dage\""},
        {Data("<entry donor_id=\"7\"><dage>old</dage></entry>"),
         "Problem converting one of the XML elements to an integer"},
        {Data(Paired(7, Source("1"), m2, 151)),
         "XML integer element with upper bound of 150 was not met (Value was: 151)"},
        {Data(Paired(7, Source("1"), m2, -1)), "XML integer element with lower bound of 0 was not met (Value was: -1)"},
        {Data("<entry donor_id=\"7\"><dage>5</dage></entry>"), "There appears to be no <sources> element for donor 7"},
        {Data(Paired(7, "", m2)), "You have a <sources> element yet no <source> elements for donor 7"},
        {Data(Paired(7, Source("x"), m2)), "Problem converting one of the integer XML elements to an actual integer"},
        {Data(Altruist(3, "<sources/>", m2)), "Altruistic donor 3 supplied a sources element with no sources"},
        {Data(Altruist(3, "<sources>" + Source("1") + Source("2") + "</sources>", m2)),
         "Altruistic donor 3 should only have a single source element"},
        {Data(Altruist(3, "<sources>" + Source("x") + "</sources>", m2)),
         "Problem converting one of the integer XML elements to an actual integer near donor with id 3"},
        {Data(Paired(7, Source("1"), "<matches/>")),
         "You have a <matches> element with no <match> elements for donor 7 If this donor does not have any possible "
         "matches then remove the <matches> element."},
        {Data(Altruist(3, "", "")), "A <matches> element is required for altruistic donor 3"},
        {Data(Paired(7, Source("1"), Matches("<match><score>1</score></match>"))),
         "At least one element is missing an XML entry for \"recipient\""},
        {Data(Paired(7, Source("1"), Matches(Match("2", "abc")))),
         "Problem converting one of the XML elements to a double"},
        // Ids of -1 (or below) mean "none" and are rejected.
        {Data("<entry donor_id=\"-1\"/>"), "The donor id -1 is negative; ids must be 0 or greater"},
        {Data(Paired(7, Source("-1"), m2)), "Donor with id 7 has the negative source id -1; ids must be 0 or greater"},
        {Data(Paired(7, Source("1"), Matches(Match("-4", "1")))),
         "Donor with id 7 has the negative recipient id -4; ids must be 0 or greater"},
        // A real patient on a synthetic id, either way round.
        {Data(Altruist(3, "", m2) + Paired(7, Source("2147483647"), m2)),
         "The source id 2147483647 of donor with id 7 is also the id given to altruistic donor 3, which names no source"},
        {Data(Paired(7, Source("1"), Matches(Match("2147483647", "1"))) + Altruist(3, "", m2)),
         "Patient id 2147483647 is also the id given to altruistic donor 3, which names no source"},
        {Data(Altruist(3, s1, m2) + Altruist(9, s1, m2)),
         "Altruistic donors 3 and 9 both name patient 1 as their source"},
        // An altruist on a paired donor's patient, either way round.
        {Data(Paired(1, Source("10"), m2) + Altruist(9, "<sources>" + Source("10") + "</sources>", m2)),
         "Altruistic donor 9 names patient 10 as its source, who is the patient of donor 1"},
        {Data(Altruist(9, "<sources>" + Source("10") + "</sources>", m2) + Paired(1, Source("3") + Source("10"), m2)),
         "Altruistic donor 9 names patient 10 as its source, who is the patient of donor 1"},
    };
    // A fresh log capture per case holds only that parse's records, and printing log.Text() on
    // failure shows what was logged instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        XMLParser parser;
        EXPECT_EQ(ParseError(parser, c.text), c.message);
        EXPECT_TRUE(log.Has("ERROR", c.message)) << log.Text();
    }
}

// A paired donor with no <matches> element only draws a warning and the parse goes through, unlike
// an empty <matches/> element or an altruist without one, which are faults.
TEST(XMLParserTest, DonorWithoutMatchesIsWarnedAbout) {
    LogCapture log;
    XMLParser parser;
    ParseText(parser, Data(Paired(7, Source("1"), "")));
    EXPECT_TRUE(log.Has("WARNING", "Donor with id 7 has no <matches> element"));
    EXPECT_TRUE(log.Has("INFO", "Started parsing using XML parser"));
}
