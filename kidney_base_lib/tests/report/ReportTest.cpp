// Whole reports rendered from hand-made results in both versions and both
// formats: every report must pass the strict parsers, and the four layouts
// must carry the same values in the same number forms.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "algorithm/AlgorithmResultSet.h"
#include "frame/KidneyException.h"
#include "report/CycleListingDictionary.h"
#include "report/RenderMainTemplate.h"
#include "report/TemplateExpander.h"
#include "report/TemplateModel.h"
#include "ReportTestSupport.h"
#include "report/ReportText.h"

namespace {

using namespace report_test;

// The algorithm name passed to RenderMainTemplate; NoCycles checks that it reads back as
// report.algorithm.
const char kAlgorithm[] = "Optimal set of exchanges with respect to the optimality criteria";
// The default name of the single result, which reads back as that result's description.
const char kWeightCriteria[] = "Maximise the number of transplants, Maximise the overall weight";

// Everything one report is rendered from: the display's cycle-size and chain-length limits, the
// result's name and cycles, the list of all cycles and the strategy's solved flag. ThreeCycle
// leaves allCycles unset and sets solved, and its report then has a collected list instead of a
// list of all cycles.
struct Scenario {
    int maxCycleSize = 3;
    int chainLength = 1;
    bool altruisticDonors = false;
    std::string name = kWeightCriteria;
    CycleList result;
    std::shared_ptr<AllCyclesList> allCycles;
    bool solved = false;
};

// Even an empty list is a list. NoCycles shows it still gives a report whose list of all cycles is
// present and empty.
std::shared_ptr<AllCyclesList> ListOf(const CycleList& entries) {
    auto list = std::make_shared<AllCyclesList>();
    list->AddCycles(entries);
    return list;
}

// Renders the scenario in every version and format, checks each report with
// the strict parsers and that all four read back alike; returns what they
// read.
Report RenderEverywhere(const Scenario& scenario, const std::string& caseName) {
    const auto ids = MakeIds(scenario.altruisticDonors);
    // A fake strategy carries the cycle list and the solved flag. The result set holds one
    // algorithm that returns the scenario's cycles unchanged.
    auto strategy = std::make_shared<FakeCycleStrategy>();
    strategy->allCycles = scenario.allCycles;
    strategy->solved = scenario.solved;
    auto resultSet = std::make_shared<AlgorithmResultSet>();
    resultSet->Add(std::make_shared<FixedResultAlgorithm>(scenario.name, scenario.result));

    std::vector<std::string> files;
    std::vector<Report> reports;
    for (const std::string version : {"peltov1", "peltov2"}) {
        for (const std::string format : {"json", "xml"}) {
            // Each of the four combinations of version and format is rendered into a fresh string
            // with the same limits and ids.
            const auto display = MakeDisplay(version, format, scenario.maxCycleSize, scenario.chainLength, ids);
            std::string text;
            RenderMainTemplate(strategy, resultSet, kAlgorithm, display, text);
            const std::string file = ::testing::TempDir() + "report_" + caseName + "_" + version + "." + format;
            // Written in binary so StrictParse checks exactly the bytes rendered.
            std::ofstream(file, std::ios::binary) << text;
            files.push_back(file);
            // A report that cannot be read is a failure shown with its text. An empty Report takes
            // its place so reports and files keep the same indexes for the comparisons below.
            try {
                reports.push_back(ReadReport(version, format, text));
            } catch (const std::exception& e) {
                ADD_FAILURE() << version << " " << format << ": " << e.what() << "\n" << text;
                reports.emplace_back();
            }
        }
    }
    bool skipped = false;
    // An empty answer means every file passed. skipped is set when python3 was absent and only
    // JsonCpp's strict mode ran.
    EXPECT_EQ("", StrictParse(files, skipped));
    if (skipped) {
        std::cout << "python3 was not found: the reports were checked with JsonCpp's strict mode only\n";
    }
    // Every layout is compared with the first, peltov1 JSON, so a value or number form that
    // differs in any one fails here.
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_TRUE(reports[i] == reports[0]) << files[i] << " reads differently from " << files[0];
    }
    // Returning one report is enough, since the comparisons above make the checks in the callers
    // hold for all four.
    return reports[0];
}

// A transplant as it reads back. Every pair in these scenarios reads with these three texts; s
// shows 0.1 at 17 digits. The chain test overrides them for its last pair.
Pair MakePair(const std::string& patient, const std::string& donor, const std::string& backarc = "") {
    Pair pair;
    pair.patient = patient;
    pair.donor = donor;
    pair.backarc = backarc;
    pair.tb = "0.333333";
    pair.dif = "20";
    pair.s = "0.10000000000000001";
    return pair;
}

// Two-cycles 7-9 (id 1) and 11-13 (id 2), internal patients 0-1 and 2-3.
std::shared_ptr<CycleEntry> TwoCycle7And9() { return MakeEntry(1, {{0, 0}, {1, 1}}, 2000.5); }
// Weight 1000. With the 7-9 cycle's 2000.5, the two together weigh 3000.5.
std::shared_ptr<CycleEntry> TwoCycle11And13() { return MakeEntry(2, {{2, 2}, {3, 3}}, 1000); }

// With no cycles every count is 0 and both sizes up to the default maximum of 3 are listed. The
// list of all cycles is present but empty, and there is no collected list.
TEST(ReportTest, NoCycles) {
    Scenario scenario;
    scenario.allCycles = ListOf({});
    const Report report = RenderEverywhere(scenario, "no_cycles");

    EXPECT_EQ(kAlgorithm, report.algorithm);
    ASSERT_EQ(1u, report.results.size());
    const Result& result = report.results[0];
    EXPECT_EQ(kWeightCriteria, result.description);
    EXPECT_EQ("0", result.weight);
    EXPECT_EQ("0", result.total);
    EXPECT_EQ("0", result.twoWays);
    EXPECT_EQ("0", result.threeWays);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"two", "0"}, {"three", "0"}}), result.sizes);
    EXPECT_TRUE(result.chosen.empty());
    EXPECT_TRUE(result.unused.empty());
    EXPECT_TRUE(report.hasAll);
    EXPECT_TRUE(report.all.empty());
    EXPECT_FALSE(report.hasCollected);
}

// With maximum size 2 the three-way count reads as empty text and only the "two" size is listed.
// Weight is 2000.5 + 1000 = 3000.5, and the total of 4 is two cycles of two.
TEST(ReportTest, TwoCyclesOnlyWithMaximumCycleSizeTwo) {
    Scenario scenario;
    scenario.maxCycleSize = 2;
    scenario.result = {TwoCycle7And9(), TwoCycle11And13()};
    scenario.allCycles = ListOf(scenario.result);
    const Report report = RenderEverywhere(scenario, "two_cycles");

    const Result& result = report.results.at(0);
    EXPECT_EQ("3000.5", result.weight);
    EXPECT_EQ("4", result.total);
    EXPECT_EQ("2", result.twoWays);
    EXPECT_EQ("", result.threeWays);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"two", "2"}}), result.sizes);
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), result.chosen);

    ASSERT_EQ(2u, report.all.size());
    const Cycle& first = report.all[0];
    EXPECT_EQ("1", first.id);
    EXPECT_EQ("2000.5", first.weight);
    EXPECT_EQ("0", first.backarcs);
    EXPECT_FALSE(first.chain);
    // Internal patients 0 and 1 read back as patients 7 and 9 with donors 70 and 90.
    EXPECT_EQ((std::vector<Pair>{MakePair("7", "70"), MakePair("9", "90")}), first.pairs);
    EXPECT_EQ("1000", report.all[1].weight);
    EXPECT_EQ((std::vector<Pair>{MakePair("11", "110"), MakePair("13", "130")}), report.all[1].pairs);
}

TEST(ReportTest, ThreeCycleWithBackArcEmbeddedCycleAndAlternativeAfterColumnGeneration) {
    const auto twoCycle = TwoCycle7And9();
    // 7 -> 9 -> 11 -> 7, with 9 -> 7 as well: a back arc on the first transplant.
    auto threeCycle = MakeEntry(3, {{0, 0}, {1, 1}, {2, 2}}, 3001.25);
    // Reads back as backarcs "1" on the cycle and as backarc "1" on its first transplant, 7.
    threeCycle->AddBackArc(0, 1, 1);
    // The embedded two-cycle reads back as the entry {"2", {"1"}}, which holds the two-cycle's id
    // 1.
    threeCycle->AddEmbeddedCycle(twoCycle);
    const auto alternative = MakeEntry(4, {{0, 0}, {1, 1}, {2, 2}}, 3001);
    threeCycle->AddAlternative(alternative);

    Scenario scenario;
    scenario.result = {threeCycle};
    // solved is set and no list of all cycles is given, so the report lists collected cycles: the
    // chosen cycle, then its alternative, id 4 with weight 3001.
    scenario.solved = true;
    const Report report = RenderEverywhere(scenario, "three_cycle");

    const Result& result = report.results.at(0);
    // One cycle of three transplants gives total 3, three-ways 1 and two-ways 0.
    EXPECT_EQ("3001.25", result.weight);
    EXPECT_EQ("3", result.total);
    EXPECT_EQ("0", result.twoWays);
    EXPECT_EQ("1", result.threeWays);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"two", "0"}, {"three", "1"}}), result.sizes);
    EXPECT_EQ((std::vector<std::string>{"3"}), result.chosen);

    EXPECT_FALSE(report.hasAll);
    ASSERT_TRUE(report.hasCollected);
    ASSERT_EQ(2u, report.collected.size());
    const Cycle& cycle = report.collected[0];
    EXPECT_EQ("3", cycle.id);
    EXPECT_EQ("1", cycle.backarcs);
    EXPECT_EQ((std::vector<std::string>{"4"}), cycle.alternatives);
    EXPECT_EQ((std::vector<std::pair<std::string, std::vector<std::string>>>{{"2", {"1"}}}), cycle.embedded);
    EXPECT_EQ((std::vector<Pair>{MakePair("7", "70", "1"), MakePair("9", "90"), MakePair("11", "110")}), cycle.pairs);
    EXPECT_EQ("4", report.collected[1].id);
    EXPECT_EQ("3001", report.collected[1].weight);
}

TEST(ReportTest, ChainFromItsAltruisticDonorAndTheUnusedAltruisticDonor) {
    // Altruistic donor 500 (node 5) -> 13 -> 15, stored from patient 13.
    const auto chain = MakeEntry(5, {{5, 5}, {3, 3}, {4, 4}}, 1234.5678901234567, 5);
    Scenario scenario;
    // A chain of length 2 must be allowed, and altruistic donors give the ids the chain starts
    // from.
    scenario.chainLength = 2;
    scenario.altruisticDonors = true;
    scenario.result = {TwoCycle7And9(), chain};
    scenario.allCycles = ListOf(scenario.result);
    const Report report = RenderEverywhere(scenario, "chain");

    const Result& result = report.results.at(0);
    // 2000.5 + 1234.5678901234567 = 3235.0678901234567, written with 15 significant digits as
    // 3235.06789012346. The chain's own weight likewise becomes 1234.56789012346.
    EXPECT_EQ("3235.06789012346", result.weight);
    // The total of 5 counts the two-cycle's 2 and the chain's 3 participants; the chain counts as
    // one three-way.
    EXPECT_EQ("5", result.total);
    EXPECT_EQ("1", result.twoWays);
    EXPECT_EQ("1", result.threeWays);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"two", "1"}, {"three", "1"}}), result.sizes);
    EXPECT_EQ((std::vector<std::string>{"1", "5"}), result.chosen);
    // Donor 500 starts the chain, so only altruistic donor 501 is unused.
    EXPECT_EQ((std::vector<std::string>{"501"}), result.unused);

    ASSERT_EQ(2u, report.all.size());
    const Cycle& written = report.all[1];
    EXPECT_EQ("5", written.id);
    EXPECT_EQ("1234.56789012346", written.weight);
    EXPECT_TRUE(written.chain);
    // The chain's first transplant has no patient, only the altruistic donor 500. Its last pair,
    // 15, reads all three weight parts as 0.
    Pair donor = MakePair("", "500");
    donor.altruistic = true;
    Pair last = MakePair("15", "150");
    last.tb = last.dif = last.s = "0";
    EXPECT_EQ((std::vector<Pair>{donor, MakePair("13", "130"), last}), written.pairs);
}

// The lists of cycles are rendered entry by entry while the report is
// expanded; the text must be that of the whole dictionary filled first.
// The listings a report streams, one thread or several, in blocks of every
// size.
struct Rendering {
    int threads;
    int blockEntries;
};
// One thread with blocks larger than any list, and two to four threads with blocks of 1, 2, 3 and
// 100 entries. Blocks thus split the seven listed entries unevenly or hold them all at once.
const Rendering kRenderings[] = {{1, 1024}, {2, 1}, {3, 2}, {4, 3}, {2, 100}};

// Sets how listings are rendered for the scope.
class RenderingScope {
public:
    // Applies the rendering for the scope's lifetime. The destructor restores SetRendering(0,
    // 1024) even when a failed ASSERT ends the test early.
    explicit RenderingScope(const Rendering& rendering) {
        CycleListingDictionary::SetRendering(rendering.threads, rendering.blockEntries);
    }
    ~RenderingScope() { CycleListingDictionary::SetRendering(0, 1024); }
};

// Seven entries: two-cycles, three-cycles with a back arc, an embedded cycle
// and an alternative, a chain.
CycleList ListedEntries() {
    // Fresh entries on each call, so callers that copy or extend the list never share entry
    // objects with another test.
    auto threeCycle = MakeEntry(3, {{0, 0}, {1, 1}, {2, 2}}, 3001.25);
    threeCycle->AddBackArc(0, 1, 1);
    threeCycle->AddEmbeddedCycle(TwoCycle7And9());
    threeCycle->AddAlternative(MakeEntry(4, {{0, 0}, {1, 1}, {2, 2}}, 3001));
    return {TwoCycle7And9(),
            TwoCycle11And13(),
            threeCycle,
            MakeEntry(6, {{1, 1}, {2, 2}, {3, 3}}, 17),
            MakeEntry(5, {{5, 5}, {3, 3}, {4, 4}}, 1234.5678901234567, 5),
            MakeEntry(7, {{2, 2}, {4, 4}}, 0.5),
            MakeEntry(8, {{6, 6}, {0, 0}}, 99, 6)};
}

// An entry of that many participants without weight parts: filling it
// raises.
std::shared_ptr<CycleEntry> EntryWithoutWeights(int size) {
    auto entry = std::make_shared<CycleEntry>();
    // Pairs with no weight parts, which makes filling this entry throw. Id 99 stands apart from
    // the listed ids.
    for (int i = 0; i < size; ++i) entry->AddPair(i, i);
    entry->SetId(99);
    return entry;
}

// The report of the entries, expanded from a dictionary filled whole.
std::string FilledReport(const std::shared_ptr<FakeCycleStrategy>& strategy,
                         const std::shared_ptr<AlgorithmResultSet>& resultSet,
                         const std::shared_ptr<DisplayContext>& display) {
    ctemplate::TemplateDictionary root("kidney");
    // The whole dictionary is filled through TemplateModel before anything is expanded. This is
    // the reference the streamed renderings are held to.
    TemplateModel(display).Fill(strategy, resultSet, kAlgorithm, &root);
    // Starting from "kept:" shows that expansion appends to the string, which the streamed
    // renderings must do as well.
    std::string filled = "kept:";
    TemplateExpander::Expand(display->MainTemplate(), root, filled);
    return filled;
}

// Streams the report into a string and into a stream under every rendering:
// each must equal the report filled whole.  An entry that cannot be
// rendered, at the start, in the middle or at the end, fails the report,
// which leaves the string as it was.
void ExpectStreamedAsFilled(const CycleList& entries, const std::shared_ptr<FakeCycleStrategy>& strategy,
                            const std::shared_ptr<AlgorithmResultSet>& resultSet,
                            const std::shared_ptr<DisplayContext>& display) {
    strategy->allCycles = ListOf(entries);
    // The reference is computed once per list, before any rendering is changed.
    const std::string filled = FilledReport(strategy, resultSet, display);
    for (const Rendering& rendering : kRenderings) {
        SCOPED_TRACE(std::to_string(rendering.threads) + " threads, blocks of " +
                     std::to_string(rendering.blockEntries));
        const RenderingScope scope(rendering);
        std::string streamed = "kept:";
        // The string overload and the ostream overload must each give exactly the filled reference
        // under every rendering.
        RenderMainTemplate(strategy, resultSet, kAlgorithm, display, streamed);
        EXPECT_EQ(filled, streamed);
        std::ostringstream written;
        written << "kept:";
        RenderMainTemplate(strategy, resultSet, kAlgorithm, display, written);
        EXPECT_EQ(filled, written.str());

        // Listed by size: an empty entry comes first, a two-cycle inserted
        // in the middle of the list lands among the two-cycles, a
        // three-cycle appended last.
        const std::pair<std::size_t, std::shared_ptr<CycleEntry>> broken[] = {
            {0, std::make_shared<CycleEntry>()},
            {entries.size() / 2, EntryWithoutWeights(2)},
            {entries.size(), EntryWithoutWeights(3)}};
        // Each broken entry is tried on its own, in a copy of the list.
        for (const auto& [place, entry] : broken) {
            CycleList withBroken = entries;
            withBroken.insert(withBroken.begin() + static_cast<long>(place), entry);
            strategy->allCycles = ListOf(withBroken);
            std::string failed = "kept:";
            EXPECT_THROW(RenderMainTemplate(strategy, resultSet, kAlgorithm, display, failed), KidneyException);
            // The string still holds just "kept:", so nothing of a partly rendered report was
            // appended.
            EXPECT_EQ("kept:", failed);
        }
        // The intact list is put back for the next rendering.
        strategy->allCycles = ListOf(entries);
    }
}

TEST(ReportTest, StreamedListsReadExactlyAsAFilledDictionary) {
    const CycleList entries = ListedEntries();
    auto strategy = std::make_shared<FakeCycleStrategy>();
    strategy->allCycles = ListOf(entries);
    strategy->solved = true;
    auto resultSet = std::make_shared<AlgorithmResultSet>();
    // The chosen result is entries 2 and 4: the three-cycle with a back arc and the chain.
    resultSet->Add(std::make_shared<FixedResultAlgorithm>(kWeightCriteria, CycleList{entries[2], entries[4]}));
    for (const std::string version : {"peltov1", "peltov2"}) {
        for (const std::string format : {"json", "xml"}) {
            SCOPED_TRACE(version + " " + format);
            const auto display = MakeDisplay(version, format, 3, 2, MakeIds(true));
            ExpectStreamedAsFilled(entries, strategy, resultSet, display);
            std::string streamed;
            RenderMainTemplate(strategy, resultSet, kAlgorithm, display, streamed);
            // The chain's weight appears at 15 digits in every version and format.
            EXPECT_NE(std::string::npos, streamed.find("1234.56789012346"));
        }
    }
}

TEST(ReportTest, ListingTemplateWithTwoPassesAndTextAroundAndBetweenThem) {
    // A layout of the user's own: the listing passes over the entries
    // twice, with text before, between and after.
    namespace fs = std::filesystem;
    const fs::path templates = fs::path(::testing::TempDir()) / "two_pass_templates";
    // Starts from an empty directory, so files from an earlier run cannot mix in.
    fs::remove_all(templates);
    fs::create_directories(templates);
    fs::copy(fs::path(KIDNEY_SOURCE_DIR) / "templates" / "peltov1", templates / "peltov1");
    std::ofstream(templates / "peltov1" / "all_cycles.xml.tpl", std::ios::trunc)
        << "<first>{{#ALL_CYCLES}}{{>FULL_CYCLE_INFO}}{{#ALL_CYCLES_separator}}|{{/ALL_CYCLES_separator}}"
           "{{/ALL_CYCLES}}</first>{{BI_NEWLINE}}<second>{{#ALL_CYCLES}}[{{ID}}]{{/ALL_CYCLES}}</second>";

    const CycleList entries = ListedEntries();
    auto strategy = std::make_shared<FakeCycleStrategy>();
    strategy->allCycles = ListOf(entries);
    strategy->solved = true;
    auto resultSet = std::make_shared<AlgorithmResultSet>();
    resultSet->Add(std::make_shared<FixedResultAlgorithm>(kWeightCriteria, CycleList{entries[0]}));
    const auto display = MakeDisplay("peltov1", "xml", 3, 2, MakeIds(true));
    display->SetTemplatesDir(templates.string() + "/");
    EXPECT_NE(std::string::npos,
              FilledReport(strategy, resultSet, display).find("<second>[1][2][7][8][3][6][5]</second>"));
    // The layout with two passes and text around them must stream exactly as filled, with every
    // rendering and every broken entry.
    ExpectStreamedAsFilled(entries, strategy, resultSet, display);
}

// A failure made at one step of one thread of a listing rendered on three
// threads, the n-th time the thread reaches the step.
struct Fault {
    // The step of the listing at which the failure is made.
    CycleListingDictionary::Step step;
    int thread;  // -1: the writer
    // Which time the thread reaches the step that fails, counting from 1.
    int occurrence;
    bool outOfMemory;  // std::bad_alloc, else a KidneyException
};
// Read by the hook from the listing threads while the test waits, and changed only between
// renderings.
Fault madeFault;
// Atomic because listing threads run the hook at the same time.
std::atomic<int> faultReached{0};

void MakeFault(CycleListingDictionary::Step step, int thread) {
    // Only the match numbered occurrence throws; later matches increment the count and pass.
    if (step != madeFault.step || thread != madeFault.thread || ++faultReached != madeFault.occurrence) return;
    if (madeFault.outOfMemory) throw std::bad_alloc();
    throw KidneyException("made to fail");
}

TEST(ReportTest, AListingThreadThatFailsAnywhereEndsTheRenderingPromptlyWithItsError) {
    using Step = CycleListingDictionary::Step;
    // Every step, threads 0 to 2 and the writer, first and later occurrences, and both kinds of
    // exception.
    const Fault faults[] = {
        {Step::Start, 0, 1, false}, {Step::Start, 2, 1, true},  {Step::Fill, 0, 1, true},    {Step::Fill, 2, 2, false},
        {Step::Keep, 1, 1, true},   {Step::Keep, 0, 5, false},  {Step::Hand, 0, 1, false},   {Step::Hand, 2, 2, true},
        {Step::Hand, 1, 3, true},   {Step::Write, -1, 1, true}, {Step::Write, -1, 4, false},
    };
    CycleList entries;
    // Four copies of the seven entries make 28. With blocks of 2 on three threads, a thread
    // reaches each step several times, as the fifth Keep of thread 0 needs.
    for (int copy = 0; copy < 4; ++copy) {
        const CycleList listed = ListedEntries();
        entries.insert(entries.end(), listed.begin(), listed.end());
    }
    auto strategy = std::make_shared<FakeCycleStrategy>();
    strategy->allCycles = ListOf(entries);
    strategy->solved = true;
    auto resultSet = std::make_shared<AlgorithmResultSet>();
    resultSet->Add(std::make_shared<FixedResultAlgorithm>(kWeightCriteria, CycleList{entries[0]}));
    const auto display = MakeDisplay("peltov2", "json", 3, 2, MakeIds(true));
    const RenderingScope scope({3, 2});
    // Every listing rendered from here on calls MakeFault at each step.
    CycleListingDictionary::SetFaultHook(MakeFault);
    for (const Fault& fault : faults) {
        SCOPED_TRACE("step " + std::to_string(static_cast<int>(fault.step)) + ", thread " +
                     std::to_string(fault.thread) + ", time " + std::to_string(fault.occurrence));
        madeFault = fault;
        faultReached = 0;
        std::string report = "kept:";
        const auto start = std::chrono::steady_clock::now();
        // Rendering runs on its own thread so a hang can be caught with wait_for instead of
        // blocking the test forever.
        auto rendering = std::async(std::launch::async,
                                    [&] { RenderMainTemplate(strategy, resultSet, kAlgorithm, display, report); });
        if (rendering.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the rendering hangs";
            std::abort();  // its threads cannot be joined
        }
        // Under 5 seconds: the failure must stop the other threads promptly, not after the whole
        // listing.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // The exception the failing thread raised reaches the caller with its type unchanged.
        if (fault.outOfMemory) {
            EXPECT_THROW(rendering.get(), std::bad_alloc);
        } else {
            EXPECT_THROW(rendering.get(), KidneyException);
        }
        // The made fault was actually reached, so the error is the made one and not some other
        // failure.
        EXPECT_GE(faultReached, fault.occurrence);
        // No part of the failed report was appended.
        EXPECT_EQ("kept:", report);
    }
    // Removes the hook so later tests render without it.
    CycleListingDictionary::SetFaultHook(nullptr);
}

TEST(ReportTest, DescriptionWithQuotesMarkupAndControlCharacters) {
    Scenario scenario;
    // Quotes, markup, a backslash, template braces, control characters, valid UTF-8 and one lone
    // \xFF byte.
    scenario.name = "Maximise \"size\" <b>&amp;</b> 'x' \\ / {{X}} \x01\x1f\b\t\n\r caf\xC3\xA9 \xFF end";
    scenario.result = {TwoCycle7And9()};
    scenario.allCycles = ListOf(scenario.result);
    const Report report = RenderEverywhere(scenario, "description");

    // \x01, \x1f and \b each become a space, while tab, newline and carriage return stay. The
    // valid é stays, and the lone \xFF becomes the UTF-8 replacement character. Quotes, markup and
    // braces stay as plain text.
    const std::string expected = "Maximise \"size\" <b>&amp;</b> 'x' \\ / {{X}}    \t\n\r caf\xC3\xA9 \xEF\xBF\xBD end";
    // The report must carry exactly what ReportText::Clean makes of the name, in all four layouts.
    ASSERT_EQ(expected, ReportText::Clean(scenario.name));
    EXPECT_EQ(expected, report.results.at(0).description);
}

// A result, a cycle entry and a list of cycles render their own texts with
// the templates "result", "basic_cycle_info" (or "full_cycle_info") and
// "all_cycles".  The report does not use these texts; they must still parse,
// the fragments once put into a container: the XML list of cycles holds one
// element per entry, and a peltov2 "full_cycle_info" one record per
// transplant.
TEST(ReportTest, ObjectsRenderTheirOwnTexts) {
    const auto chain = MakeEntry(5, {{5, 5}, {3, 3}, {4, 4}}, 1234.5, 5);
    const CycleList result = {TwoCycle7And9(), chain};
    const auto list = ListOf(result);
    // A name with quotes and angle brackets, so each format's escaping shows in the result's text.
    FixedResultAlgorithm algorithm("weight \"criterion\" <1>", result);

    std::vector<std::string> files;
    for (const std::string version : {"peltov1", "peltov2"}) {
        for (const std::string format : {"json", "xml"}) {
            const auto display = MakeDisplay(version, format, 3, 2, MakeIds(true));
            const bool xml = format == "xml";
            const std::string result = algorithm.Display(display);
            const std::string basic = chain->FillTemplate(display);
            // After displayFormat is set to 0, the same entry renders its full text instead of the
            // basic one.
            display->displayFormat = 0;
            std::string full = chain->FillTemplate(display);
            // A peltov2 full text is one record per transplant, so it parses only inside an
            // element or an array.
            if (version == "peltov2") full = xml ? "<cycle>" + full + "</cycle>" : "[" + full + "]";
            std::string cycles = list->FillTemplate(display);
            if (xml) cycles = "<cycles>" + cycles + "</cycles>";

            const char* description = xml ? "weight &quot;criterion&quot; &lt;1&gt;"
                                          : "weight \\\"criterion\\\" \\u003C1\\u003E";
            EXPECT_NE(std::string::npos, result.find(description)) << result;
            // The unused altruistic donor 501, written in JSON as a one-element array.
            EXPECT_NE(std::string::npos, result.find(xml ? "501" : "[501]")) << result;
            EXPECT_NE(std::string::npos, basic.find("500")) << basic;
            EXPECT_NE(std::string::npos, cycles.find("2000.5")) << cycles;
            const std::pair<const char*, const std::string*> texts[] = {
                {"result", &result}, {"basic", &basic}, {"full", &full}, {"cycles", &cycles}};
            for (const auto& [kind, text] : texts) {
                const std::string file = ::testing::TempDir() + "own_text_" + kind + "_" + version + "." + format;
                std::ofstream(file, std::ios::binary) << *text;
                files.push_back(file);
            }
        }
    }
    bool skipped = false;
    EXPECT_EQ("", StrictParse(files, skipped));
}

// The examples of docs/report-format.md are reports too.
TEST(ReportTest, DocumentedExamplesParse) {
    std::ifstream in(std::string(KIDNEY_SOURCE_DIR) + "/docs/report-format.md");
    ASSERT_TRUE(in) << "docs/report-format.md";
    std::vector<std::string> files;
    std::string line, format, block;
    while (std::getline(in, line)) {
        // A block opens only at a line that is exactly ```xml or ```json.
        if (format.empty() && (line == "```xml" || line == "```json")) {
            // Dropping the three backticks leaves "xml" or "json", used as the file's extension.
            format = line.substr(3);
            block.clear();
        } else if (!format.empty() && line == "```") {
            const std::string file =
                ::testing::TempDir() + "documented_example_" + std::to_string(files.size()) + "." + format;
            std::ofstream(file, std::ios::binary) << block;
            files.push_back(file);
            format.clear();
        } else if (!format.empty()) {
            // Lines inside a block are kept, each with its newline. Lines outside any block are
            // ignored.
            block += line + "\n";
        }
    }
    // The document must yield exactly four examples, so a miscounted or unclosed block fails here.
    EXPECT_EQ(4u, files.size());
    bool skipped = false;
    EXPECT_EQ("", StrictParse(files, skipped));
}

}  // namespace
