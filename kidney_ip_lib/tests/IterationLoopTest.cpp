// The top-level algorithm's loop over the configured criteria: the names
// list, the order in which scripts are loaded and closed, the records of the
// loop and the rows each criterion is solved under.
#include <gtest/gtest.h>

#include <sstream>

#include "frame/AlgorithmContext.h"
#include "algorithm/AlgorithmResultSet.h"
#include "frame/ColGenDetectorData.h"
#include "DynamicIterationHolder.h"
#include "IPAlgorithm.h"
#include "IPStrategy.h"
#include "input/InputData.h"
#include "IpTestSupport.h"
#include "input/JsonParser.h"
#include "frame/KidneyException.h"
#include "TestSupport.h"
#include "input/WeightConfig.h"

namespace {

// Pairs 1-2 in a two-way exchange, 3 reached from 2 and giving to 1, and an
// altruistic donor 9 who gives to 3.
const char* const kPool = R"({"data": {
  "1": {"dage": 45, "sources": [11], "matches": [{"recipient": 12, "score": 10}]},
  "2": {"dage": 50, "sources": [12], "matches": [{"recipient": 11, "score": 5}, {"recipient": 13, "score": 6}]},
  "3": {"dage": 55, "sources": [13], "matches": [{"recipient": 11, "score": 7}]},
  "9": {"dage": 30, "altruistic": true, "matches": [{"recipient": 13, "score": 8}]}}})";

class LoopTest : public ::testing::Test {
protected:
    // Two script criteria, size and weight, are written into the fixture's directory and loaded
    // through one recording executor, whose events the test can read.
    void SetUp() override {
        // size scores each cycle by its size and weight by its cycle weight. Both maximise and
        // leave a GEQ row.
        dir_.Write("size.lua", CriterionScript("Size text", "cycle:Size()"));
        dir_.Write("weight.lua", CriterionScript("Weight text", "cycle:CycleWeight()"));
        // The holder is loaded once per test with the "run" executor, so loads and closes of both
        // scripts appear under "run".
        holder_->Load(std::make_shared<RecordingExecutor>(events_), dir_.Path());
    }

    // Sets the colon-separated list of criteria and clears the column-generation detector data. It
    // then builds an algorithm over the JSON pool, with a default weight configuration.
    std::shared_ptr<IPAlgorithm> Algorithm(const std::string& optimal, std::shared_ptr<IPModellerFactory> factory =
                                                                           std::make_shared<EmptyModellerFactory>()) {
        context_->SetOptimal(optimal);
        context_->SetColGenDetectorData(nullptr);
        auto algorithm = std::make_shared<IPAlgorithm>(context_, std::move(factory), holder_);
        std::istringstream in(kPool);
        auto input = JsonParser().ParseStream(in);
        input->SetWeightConfig(std::make_shared<WeightConfig>());
        algorithm->SetInputData(input);
        return algorithm;
    }

    // The events of the run's own executor (not of its clones).
    std::vector<std::string> RunEvents() const {
        std::vector<std::string> run;
        for (const auto& event : *events_) {
            // rfind at position 0 is a prefix test, keeping only events that start with "run ".
            if (event.rfind("run ", 0) == 0) run.push_back(event);
        }
        return run;
    }

    TempDir dir_;
    std::shared_ptr<std::vector<std::string>> events_ = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<DynamicIterationHolder> holder_ = std::make_shared<DynamicIterationHolder>();
    std::shared_ptr<AlgorithmContext> context_ = std::make_shared<AlgorithmContext>();
};

TEST_F(LoopTest, EveryNameMustBeACriterionOfTheRun) {
    // Each bad name is tried alone, after a valid name and before one. "Size" and " size" fail, so
    // matching is exact, with no case folding or trimming. The error names only the bad entry.
    for (const std::string name : {"", "Size", " size", "unknown"}) {
        for (const std::string& optimal : {name, "size:" + name, name + ":size"}) {
            SCOPED_TRACE("\"" + optimal + "\"");
            LogCapture log;
            auto algorithm = Algorithm(optimal);
            try {
                algorithm->Run();
                ADD_FAILURE() << "no error";
            } catch (const KidneyException& e) {
                EXPECT_EQ(std::string(e.what()), "Cannot find a valid iteration corresponding to the name " + name);
            }
            EXPECT_TRUE(log.Has("ERROR", "Cannot find a valid iteration corresponding to the name " + name));
            // The strategy-creation record appears even though the run fails on the name.
            EXPECT_TRUE(log.Has("INFO", "Create solution strategy...."));
        }
    }
    // Nothing was solved and no script ran.
    EXPECT_TRUE(events_->empty());
}

TEST_F(LoopTest, TheBuiltInCriterionAloneRunsNoScript) {
    // quick_effective is the built-in criterion. Its single result comes from the pairwise
    // matching, and no script is loaded.
    auto algorithm = Algorithm("quick_effective");
    algorithm->Run();
    ASSERT_EQ(algorithm->GetResultSet()->Size(), 1u);
    EXPECT_EQ(algorithm->GetResultSet()->Name(0), "(LEMON) Pairwise Exchanges");
    EXPECT_TRUE(events_->empty());
    EXPECT_EQ(algorithm->Name(), "Kidney Exchange Algorithm");
    EXPECT_EQ(algorithm->Description(), "Optimal set of exchanges with respect to the optimality criteria");
}

TEST_F(LoopTest, EachScriptIsLoadedWhenTakenAndClosedWhenTheNextIsTaken) {
    LogCapture log;
    auto algorithm = Algorithm("size:weight");
    std::vector<std::size_t> rows;
    // The listener is called for each solved back-end and records how many rows its model held.
    algorithm->SetSolvedListener([&](FinderAlgorithm& solver, double) {
        rows.push_back(dynamic_cast<AlgorithmModeller&>(solver).Constraints().size());
    });
    algorithm->Run();
    // The run executor's events alternate load and close, so at most one script is open at any
    // moment.
    EXPECT_EQ(RunEvents(),
              (std::vector<std::string>{"run load size.lua", "run close", "run load weight.lua", "run close"}));
    // "quick_effective" is not in the list: size has no row, weight size's.
    EXPECT_EQ(rows, (std::vector<std::size_t>{0, 1}));
    // Only the last criterion's solver enters the result set. Its name joins the descriptions of
    // all criteria solved so far.
    EXPECT_EQ(algorithm->GetResultSet()->Size(), 1u);
    EXPECT_EQ(algorithm->GetResultSet()->Name(0), "(EMPTY) Size text, Weight text");

    std::vector<std::string> loop;
    std::istringstream text(log.Text());
    // A log line holds a prefix, a tab, then the message. Lines without a tab are ignored.
    for (std::string line; std::getline(text, line);) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string message = line.substr(tab + 1);
        if (message.rfind("Running algorithm", 0) == 0 || message.rfind("Finished running algorithm", 0) == 0) {
            loop.push_back(message);
        }
    }
    // Each criterion logs one start and one finish, and the finish names the descriptions
    // accumulated so far.
    EXPECT_EQ(loop, (std::vector<std::string>{"Running algorithm", "Finished running algorithm (EMPTY) Size text",
                                              "Running algorithm",
                                              "Finished running algorithm (EMPTY) Size text, Weight text"}));
    for (const char* record :
         {"Checking for altruistic donors....", "Number of arcs is 8", "Total number of donors is 4",
          "Number of donors that are altruistic 1", "Number of participants 4"}) {
        EXPECT_TRUE(log.Has("INFO", record)) << record;
    }
}

TEST_F(LoopTest, TheSameNameTwiceIsSolvedAgainUnderItsOwnRow) {
    // A name may appear twice. Each occurrence loads the script again and is solved under all rows
    // left before it.
    auto algorithm = Algorithm("quick_effective:size:size");
    std::vector<std::size_t> rows;
    algorithm->SetSolvedListener([&](FinderAlgorithm& solver, double) {
        if (auto* modeller = dynamic_cast<AlgorithmModeller*>(&solver)) rows.push_back(modeller->Constraints().size());
    });
    algorithm->Run();
    EXPECT_EQ(RunEvents(),
              (std::vector<std::string>{"run load size.lua", "run close", "run load size.lua", "run close"}));
    EXPECT_EQ(rows, (std::vector<std::size_t>{1, 2}));
    // The manager ends with three rows: one from quick_effective and one from each size run.
    EXPECT_EQ(algorithm->GetStrategy()->Manager().Constraints().size(), 3u);
}

// A factory that builds no back-end and lists other solvers as available.
class NoBackEnd : public IPModellerFactory {
public:
    std::shared_ptr<AlgorithmModeller> Create(std::shared_ptr<AlgorithmContext>) override { return nullptr; }
    std::string AvailableSolvers() const override { return "coin, cplex"; }
};

TEST_F(LoopTest, ASolverWithoutBackEndAndMissingInputAreReported) {
    // The error combines the configured solver's name with the factory's list of available
    // solvers.
    context_->SetSolver(AlgorithmContext::GUROBI);
    auto algorithm = Algorithm("size", std::make_shared<NoBackEnd>());
    try {
        algorithm->Run();
        ADD_FAILURE() << "no error";
    } catch (const KidneyException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "There is no back-end for the solver gurobi; the solvers that can run are: coin, cplex");
    }
    // Input data is checked when Run is called, not when the algorithm is constructed.
    IPAlgorithm bare(context_, std::make_shared<EmptyModellerFactory>(), holder_);
    try {
        bare.Run();
        ADD_FAILURE() << "no error";
    } catch (const KidneyException& e) {
        EXPECT_EQ(std::string(e.what()), "You must set the input data before calling Run");
    }
}

}  // namespace
