// The dictionaries the template models fill, read through small dump
// templates, and the errors of rendering.

#include <gtest/gtest.h>

#include <ctemplate/template.h>

#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "algorithm/AlgorithmResultSet.h"
#include "report/AlgorithmTemplateModel.h"
#include "report/AllCyclesTemplateModel.h"
#include "report/CycleEntryTemplateModel.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "report/RenderMainTemplate.h"
#include "ReportTestSupport.h"
#include "report/TemplateModel.h"

namespace {

using namespace report_test;

// Prints every key AlgorithmTemplateModel sets, in a fixed order. THREE is a section, so its part
// appears only when the model shows it. The N_WAYS and ALL_UNUSED lists print each item followed
// by a comma, so an empty list prints as [].
const char kResultDump[] =
    "D={{DESCRIPTION}};W={{WEIGHT}};T={{TOTAL}};2={{TWO_WAYS}};{{#THREE}}3={{THREE_WAYS}};{{/THREE}}"
    "C=[{{#CYCLES}}{{CYCLE}},{{/CYCLES}}];N=[{{#N_WAYS}}{{N}}:{{N_SIZE}},{{/N_WAYS}}];"
    "U=[{{#ALL_UNUSED}}{{UNUSED}},{{/ALL_UNUSED}}]";
// Prints the keys of one filled CycleEntryTemplateModel. A pair row's PATIENT, ALTRU and BACK
// parts appear only when the row has them, so a chain's donor row has no P and a row without a
// back arc has no B.
const char kEntryDump[] =
    "ID={{ID}};BA={{BACKARCS}};W={{WEIGHT}};{{#ALTRUISTIC}}A={{A}};{{/ALTRUISTIC}}"
    "ALTS=[{{#ALTS}}{{ALT}},{{/ALTS}}];E=[{{#EMBEDDED}}{{SIZE}}:{{#IDS}}{{ID}},{{/IDS}}|{{/EMBEDDED}}];"
    "P=[{{#PAIRS}}({{#PATIENT}}P{{P}} {{/PATIENT}}D{{D}}{{#ALTRU}} A={{A}}{{/ALTRU}}{{#BACK}} B{{B}}{{/BACK}}"
    " {{TB}} {{DIF}} {{S}}){{/PAIRS}}]";
// Shows which sections TemplateModel turns on at the root, besides the algorithm name.
const char kRootDump[] =
    "ALG={{ALGORITHM}};{{#ALL_CYCLES}}ALL;{{/ALL_CYCLES}}{{#CYCLES}}COLLECTED;{{/CYCLES}}"
    "{{#EXCHANGE_DATA}}X;{{/EXCHANGE_DATA}}";

// Registers the text under the given name in ctemplate's string cache and expands it without
// stripping, so the dump keeps every character; each name is used here with one text only. A
// failed expansion fails the calling test, and what was written is still returned.
std::string Dump(const char* name, const char* text, const ctemplate::TemplateDictionary& dictionary) {
    ctemplate::StringToTemplateCache(name, text, ctemplate::DO_NOT_STRIP);
    std::string output;
    EXPECT_TRUE(ctemplate::ExpandTemplate(name, ctemplate::DO_NOT_STRIP, &dictionary, &output));
    return output;
}

// Fills a fresh dictionary from a copy of the list, for version "peltov1" and output "xml".
// MakeIds(altruisticDonors) decides, as the cases show, whether donors 500 and 501 appear as
// altruistic.
std::string DumpResult(const CycleList& list, int maxCycleSize, int chainLength, bool altruisticDonors,
                       const std::string& description = "d") {
    ctemplate::TemplateDictionary dictionary("test");
    AlgorithmTemplateModel(MakeDisplay("peltov1", "xml", maxCycleSize, chainLength, MakeIds(altruisticDonors)))
        .Fill(std::make_shared<CycleList>(list), description, &dictionary);
    return Dump("result dump", kResultDump, dictionary);
}

std::string DumpEntry(const CycleEntry& entry, std::shared_ptr<IdMapperManager> ids) {
    ctemplate::TemplateDictionary dictionary("test");
    CycleEntryTemplateModel(MakeDisplay("peltov1", "xml", 3, 1, std::move(ids))).Fill(entry, &dictionary);
    return Dump("entry dump", kEntryDump, dictionary);
}

struct ResultCase {
    const char* name;
    CycleList list;
    int maxCycleSize;
    int chainLength;
    bool altruisticDonors;
    const char* dump;
};

TEST(AlgorithmTemplateModelTest, FillsTotalsSizesAndUnusedAltruisticDonors) {
    const auto two = MakeEntry(1, {{0, 0}, {1, 1}}, 2000);
    // 0.1 + 0.2 is not exactly 0.3 in double; the "fraction to 15 digits" case shows the weight
    // printed as 0.3.
    const auto three = MakeEntry(7, {{2, 2}, {3, 3}, {4, 4}}, 0.1 + 0.2);
    const auto chain = MakeEntry(9, {{6, 6}, {2, 2}}, 10, 6);
    // Worked from the cases: T counts participants (two plus three gives 5), and W sums weights
    // (2000 + 0.3 gives 2000.3). N lists sizes from two up to the larger of maxCycleSize and
    // chainLength + 1, so size 3 with chain length 3 adds four:0, while size 2 with chain length 1
    // leaves THREE out altogether. The chain counts as a two-way exchange and leaves only donor
    // 500 unused.
    const ResultCase cases[] = {
        {"no cycles", {}, 3, 1, false, "D=d;W=0;T=0;2=0;3=0;C=[];N=[two:0,three:0,];U=[]"},
        {"cycle size 2 hides THREE", {two}, 2, 1, false, "D=d;W=2000;T=2;2=1;C=[1,];N=[two:1,];U=[]"},
        {"chain length 3 reaches four",
         {two, three},
         3,
         3,
         false,
         "D=d;W=2000.3;T=5;2=1;3=1;C=[1,7,];N=[two:1,three:1,four:0,];U=[]"},
        {"fraction to 15 digits", {three}, 3, 0, false, "D=d;W=0.3;T=3;2=0;3=1;C=[7,];N=[two:0,three:1,];U=[]"},
        {"both altruistic donors unused",
         {two},
         3,
         1,
         true,
         "D=d;W=2000;T=2;2=1;3=0;C=[1,];N=[two:1,three:0,];U=[500,501,]"},
        {"a chain uses one", {chain}, 3, 1, true, "D=d;W=10;T=2;2=1;3=0;C=[9,];N=[two:1,three:0,];U=[500,]"},
    };
    for (const ResultCase& c : cases) {
        EXPECT_EQ(c.dump, DumpResult(c.list, c.maxCycleSize, c.chainLength, c.altruisticDonors)) << c.name;
    }
}

TEST(AlgorithmTemplateModelTest, WithoutIdMappingThereAreNoUnusedDonors) {
    ctemplate::TemplateDictionary dictionary("test");
    AlgorithmTemplateModel(MakeDisplay("peltov1", "xml", 2, 0, nullptr))
        .Fill(std::make_shared<CycleList>(), "d", &dictionary);
    // Size 2 with chain length 0 lists only two, and without an id mapping no donor is listed as
    // unused.
    EXPECT_EQ("D=d;W=0;T=0;2=0;C=[];N=[two:0,];U=[]", Dump("result dump", kResultDump, dictionary));
}

TEST(CycleEntryTemplateModelTest, TwoWayExchangeHasTwoRowsAndNoBackArc) {
    auto entry = MakeEntry(12, {{1, 1}, {0, 0}}, 2000.5);
    entry->AddBackArc(0, 1, 12);  // not shown for two participants
    // BA counts the back arc although no row shows a B. The rows come out as P7 then P9, although
    // the entry was stored starting from internal 1.
    EXPECT_EQ(
        "ID=12;BA=1;W=2000.5;ALTS=[];E=[];"
        "P=[(P7 D70 0.333333 20 0.10000000000000001)(P9 D90 0.333333 20 0.10000000000000001)]",
        DumpEntry(*entry, MakeIds(false)));
}

TEST(CycleEntryTemplateModelTest, ThreeWayExchangeShowsBackArcsAlternativesAndEmbeddedCycles) {
    auto entry = MakeEntry(3, {{0, 0}, {1, 1}, {2, 2}}, 1.0 / 3);
    entry->AddBackArc(0, 1, 1);
    entry->AddBackArc(2, 0, -1);
    entry->AddEmbeddedCycle(MakeEntry(1, {{0, 0}, {1, 1}}, 1));
    entry->AddAlternative(MakeEntry(4, {{0, 0}, {1, 1}, {2, 2}}, 1));
    entry->AddAlternative(MakeEntry(8, {{0, 0}, {1, 1}, {2, 2}}, 1));
    // A back arc's value appears on the row of its first participant: 0 to 1 with 1 gives B1 on
    // P7's row, and 2 to 0 with -1 gives B-1 on P11's. The embedded two-way cycle prints as 2:1,
    // and W shows 1/3 to 15 significant digits.
    EXPECT_EQ(
        "ID=3;BA=2;W=0.333333333333333;ALTS=[4,8,];E=[2:1,|];"
        "P=[(P7 D70 B1 0.333333 20 0.10000000000000001)(P9 D90 0.333333 20 0.10000000000000001)"
        "(P11 D110 B-1 0.333333 20 0.10000000000000001)]",
        DumpEntry(*entry, MakeIds(false)));
}

// Entries of column generation count their embedded cycles without listing
// them; the report lists the expanded cycles instead (CycleExpander), whose
// embedded cycles are stored.  A counted size has no ids to show.
TEST(CycleEntryTemplateModelTest, CountedEmbeddedCyclesWithoutStoredListsHaveNoIdsToShow) {
    auto entry = MakeEntry(6, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 4);
    // Counting records only a size with no stored cycles, so filling that size's IDS list raises
    // the error below.
    entry->CountEmbedded(3);
    entry->CountEmbedded(2);
    try {
        DumpEntry(*entry, MakeIds(false));
        FAIL() << "no error";
    } catch (const KidneyException& e) {
        EXPECT_STREQ("No embedded cycles this size use CycleEntry::ContainsEmbeddedNWays to check before calling",
                     e.what());
    }
}

TEST(CycleEntryTemplateModelTest, ChainStartsAtItsAltruisticDonorWhateverTheStoredOrder) {
    // Stored from patient 13 (internal 3): the altruistic node 5 has the largest index.
    const auto chain = MakeEntry(5, {{5, 5}, {3, 3}, {4, 4}}, 7, 5);
    // The chain's altruistic donor 500 gets a row with no patient and A=true, and it comes first
    // even though it was stored first only by chance of its index; the last pair, P15, prints
    // zeros where the other rows print their values.
    EXPECT_EQ(
        "ID=5;BA=0;W=7;A=true;ALTS=[];E=[];"
        "P=[(D500 A=true 0.333333 20 0.10000000000000001)(P13 D130 0.333333 20 0.10000000000000001)"
        "(P15 D150 0 0 0)]",
        DumpEntry(*chain, MakeIds(true)));
}

TEST(CycleEntryTemplateModelTest, WithoutIdMappingInternalIdsAreWritten) {
    const auto entry = MakeEntry(2, {{0, 3}, {1, 4}}, 1);
    // Without a mapping, each pair's patient and donor values are printed raw: pair {0, 3} gives
    // P0 D3.
    EXPECT_EQ(
        "ID=2;BA=0;W=1;ALTS=[];E=[];P=[(P0 D3 0.333333 20 0.10000000000000001)"
        "(P1 D4 0.333333 20 0.10000000000000001)]",
        DumpEntry(*entry, nullptr));
}

TEST(CycleEntryTemplateModelTest, EmptyEntryIsAnError) {
    ctemplate::TemplateDictionary dictionary("test");
    CycleEntryTemplateModel model(MakeDisplay("peltov1", "xml", 3, 1, nullptr));
    try {
        model.Fill(CycleEntry(), &dictionary);
        FAIL() << "no error";
    } catch (const KidneyException& e) {
        EXPECT_STREQ("CycleEntry appears to be unexpectedly empty", e.what());
    }
    // The dictionary check comes before the emptiness check: an empty entry with no dictionary
    // returns without raising.
    model.Fill(CycleEntry(), nullptr);  // no dictionary: nothing to do
}

TEST(AlgorithmResultSetTest, AnIndexOutOfRangeAnswersNeutrallyExceptForTheInternalResult) {
    AlgorithmResultSet set;
    EXPECT_EQ(0u, set.Size());
    const CycleList result = {MakeEntry(1, {{0, 0}, {1, 1}}, 1)};
    auto algorithm = std::make_shared<FixedResultAlgorithm>("weight", result);
    algorithm->SetNumUnusedAltruistics(2);
    set.Add(algorithm);

    EXPECT_EQ(1u, set.Size());
    EXPECT_EQ("weight", set.Name(0));
    EXPECT_EQ(algorithm->InternalResult(), set.InternalResult(0));
    EXPECT_EQ(2, set.NumUnusedAltruistics(0));
    // Display with no context gives an empty text here.
    EXPECT_EQ("", set.Display(nullptr));

    // static_cast<uint32_t>(-1) is the largest index, so the range check cannot be passed by
    // wrapping. InternalResult alone raises; the other getters answer "", -1 or null.
    for (const uint32_t index : {1u, static_cast<uint32_t>(-1)}) {
        EXPECT_EQ("", set.Name(index));
        EXPECT_EQ(-1, set.NumUnusedAltruistics(index));
        EXPECT_EQ(nullptr, set.Result(index));
        try {
            set.InternalResult(index);
            FAIL() << "no error";
        } catch (const KidneyException& e) {
            EXPECT_STREQ("Attempting to get a result when no result exists", e.what());
        }
    }
    set.Clear();
    EXPECT_EQ(0u, set.Size());
}

// Each part of the strategy turns on one section. There is no ALL without a list of all cycles,
// COLLECTED appears only once the strategy is solved, and X appears in all three dumps.
TEST(TemplateModelTest, ListsOfCyclesAppearOnlyWhenTheStrategyHasThem) {
    auto resultSet = std::make_shared<AlgorithmResultSet>();
    resultSet->Add(std::make_shared<FixedResultAlgorithm>("weight", CycleList{}));
    const auto display = MakeDisplay("peltov1", "xml", 3, 1, nullptr);
    const auto dump = [&](const FakeCycleStrategy& strategy) {
        ctemplate::TemplateDictionary root("kidney");
        TemplateModel(display).Fill(std::make_shared<FakeCycleStrategy>(strategy), resultSet, "all", &root);
        return Dump("root dump", kRootDump, root);
    };
    FakeCycleStrategy strategy;
    EXPECT_EQ("ALG=all;X;", dump(strategy));
    strategy.allCycles = std::make_shared<AllCyclesList>();
    EXPECT_EQ("ALG=all;ALL;X;", dump(strategy));
    strategy.solved = true;
    EXPECT_EQ("ALG=all;ALL;COLLECTED;X;", dump(strategy));
}

TEST(TemplateModelTest, SolvedStrategyWithoutResultIsAnError) {
    FakeCycleStrategy strategy;
    strategy.solved = true;
    ctemplate::TemplateDictionary root("kidney");
    // A solved strategy expects a result in the set, so the empty set makes Fill raise.
    EXPECT_THROW(
        TemplateModel(MakeDisplay("peltov1", "xml", 3, 1, nullptr))
            .Fill(std::make_shared<FakeCycleStrategy>(strategy), std::make_shared<AlgorithmResultSet>(), "all", &root),
        KidneyException);
}

// A templates directory of the test's own: the template cache keeps every
// file it has loaded, so each directory is used by one test only.
std::string MakeTemplatesDir(const std::string& name) {
    const std::string dir = ::testing::TempDir() + "report_templates_" + name;
    // mkdir's result is not checked, so a directory left by an earlier run is reused.
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/peltov1").c_str(), 0755);
    return dir;
}

std::shared_ptr<DisplayContext> DisplayOn(const std::string& dir) {
    auto display = MakeDisplay("peltov1", "xml", 3, 1, nullptr);
    display->SetTemplatesDir(dir);
    return display;
}

// Renders one two-way cycle both as the result and as the whole list of all cycles. Returns the
// message of any KidneyException, or "no error".
std::string RenderError(const std::shared_ptr<DisplayContext>& display, std::string& output) {
    auto resultSet = std::make_shared<AlgorithmResultSet>();
    resultSet->Add(std::make_shared<FixedResultAlgorithm>("weight", CycleList{MakeEntry(1, {{0, 0}, {1, 1}}, 1)}));
    auto strategy = std::make_shared<FakeCycleStrategy>();
    strategy->allCycles = std::make_shared<AllCyclesList>();
    strategy->allCycles->AddCycles(*resultSet->InternalResult(0));
    try {
        RenderMainTemplate(strategy, resultSet, "all", display, output);
    } catch (const KidneyException& e) {
        return e.what();
    }
    return "no error";
}

TEST(RenderMainTemplateTest, MissingVersionDirectoryNamesThePathOfMain) {
    // This directory is never created, so main.xml.tpl is missing.
    const std::string dir = ::testing::TempDir() + "report_templates_none";
    std::string output;
    EXPECT_EQ("Cannot find template file for " + dir + "/peltov1/main.xml.tpl", RenderError(DisplayOn(dir), output));
    EXPECT_EQ("", output);
}

TEST(RenderMainTemplateTest, TemplateThatCannotBeExpandedIsNamedAndNothingIsWritten) {
    const std::string dir = MakeTemplatesDir("broken");
    // All four templates first get a file that parses, then full_cycle_info is rewritten with a
    // section never closed, so only it fails.
    for (const char* name : {"main", "result", "all_cycles", "full_cycle_info"}) {
        std::ofstream(dir + "/peltov1/" + name + ".xml.tpl") << "<" << name << "/>";
    }
    std::ofstream(dir + "/peltov1/full_cycle_info.xml.tpl") << "<cycle>{{#PAIRS}}</cycle>";
    std::string output = "kept";
    EXPECT_EQ("Cannot expand template file " + dir + "/peltov1/full_cycle_info.xml.tpl",
              RenderError(DisplayOn(dir), output));
    // The output keeps its earlier text: nothing of the render is appended on failure.
    EXPECT_EQ("kept", output);
}

TEST(RenderMainTemplateTest, RendersIntoTheOutputText) {
    const std::string dir = MakeTemplatesDir("small");
    std::ofstream(dir + "/peltov1/main.xml.tpl")
        << "<r a=\"{{ALGORITHM:xml_escape}}\">\n  {{#EXCHANGE_DATA}}{{>RESULT}}"
           "{{/EXCHANGE_DATA}}\n  {{>ALL}}\n</r>\n";
    std::ofstream(dir + "/peltov1/result.xml.tpl") << "<w>{{WEIGHT}}</w>";
    std::ofstream(dir + "/peltov1/all_cycles.xml.tpl") << "{{#ALL_CYCLES}}{{>FULL_CYCLE_INFO}}{{/ALL_CYCLES}}";
    std::ofstream(dir + "/peltov1/full_cycle_info.xml.tpl") << "<c id=\"{{ID}}\"/>";
    std::string output = "before:";
    EXPECT_EQ("no error", RenderError(DisplayOn(dir), output));
    // Whitespace between the template lines is stripped, the weight 1 and the cycle id 1 come from
    // the one cycle, and the render is appended after the earlier text.
    EXPECT_EQ("before:<r a=\"all\"><w>1</w><c id=\"1\"/></r>", output);
}

}  // namespace
