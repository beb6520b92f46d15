/*
 * Supplies fixtures so the criteria tests can drive scripts and the criteria loop without a solver
 * library. Criterion scripts are generated as Lua text and written into a directory owned by one
 * test. An executor wrapping the Lua one records every load and close into a list it shares with
 * its clones, so tests can follow script lifetimes across copies. A back-end whose result is
 * always empty, and a cycle strategy returning a list the test built, let rows, objectives and
 * iterations run over columns the test chooses.
 */
#ifndef KIDNEY_IP_TEST_SUPPORT_H
#define KIDNEY_IP_TEST_SUPPORT_H

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frame/AlgorithmContext.h"
#include "AlgorithmModeller.h"
#include "cycles/AllCyclesList.h"
#include "cycles/CycleStrategy.h"
#include "IPModellerFactory.h"
#include "model/IPObjective.h"
#include "LuaExecutor.h"
#include "ScriptExecutor.h"

// A directory of its own for one test, removed afterwards.
class TempDir {
public:
    TempDir() {
        // The process id plus a counter that grows with each TempDir keep paths apart between test
        // processes and between directories of one process.
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("kidney_ip_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Anything left at the path, for example by an earlier process with the same id, is
        // cleared first.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted because each copy's destructor would remove the same directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Write(const std::string& name, const std::string& text) const {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned. An existing file of that name is overwritten.
        std::ofstream(path_ / name) << text;
        return (path_ / name).string();
    }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// A criterion script whose every coefficient is `coefficient` (a Lua
// expression of `cycle`), maximising, leaving a GEQ row.
inline std::string CriterionScript(const std::string& description, const std::string& coefficient,
                                   const std::string& sense = "IPObjective.MAX") {
    // Lua arrays start at 1, so the cycle at index i goes to values[i + 1], and the altruistic
    // zeros fill total + 1 to total + num_altruistic. For example, three cycles and two donors
    // give five values, the last two 0. bound sums cycle_coeff over the result's cycles, limit
    // returns 3 and dual returns 100.
    return "function description() return \"" + description +
           "\" end\n"
           "function sense() return " +
           sense +
           " end\n"
           "function op() return KidneyConstraint.GEQ end\n"
           "function all_integers() return true end\n"
           "function cycle_coeff(cycle) return " +
           coefficient +
           " end\n"
           "function alt_coeff(index) return 0 end\n"
           "function objective(cycles, num_altruistic)\n"
           "  local values = {}\n"
           "  local total = cycles:TotalNumberOfCycles()\n"
           "  for i = 0, total - 1 do values[i + 1] = cycle_coeff(cycles:GetCycle(i)) end\n"
           "  for i = 1, num_altruistic do values[total + i] = 0 end\n"
           "  return values\n"
           "end\n"
           "function bound(holder)\n"
           "  local value = 0\n"
           "  for cycle in holder:ResultItor() do value = value + cycle_coeff(cycle) end\n"
           "  return value\n"
           "end\n"
           "function limit(info) return 3 end\n"
           "function dual(store) return 100 end\n";
}

// A Lua executor that records, in a list shared with its clones, every Load
// and Close: "<who> load <file name>", "<who> close".  The executor made by
// the test is "run"; its clones are "clone".  It also counts the calls of
// "objective" by itself and its clones (ObjectiveCalls).
class RecordingExecutor : public ScriptExecutor {
public:
    RecordingExecutor(std::shared_ptr<std::vector<std::string>> events, std::string who = "run")
        : events_(std::move(events)), who_(std::move(who)) {}

    // Records only the file name, not the full path, then delegates to the wrapped Lua executor
    // and copies its loaded state.
    void Load(const std::string& path) override {
        events_->push_back(who_ + " load " + std::filesystem::path(path).filename().string());
        inner_.Load(path);
        loaded_ = inner_.IsLoaded();
    }
    void Close() override {
        events_->push_back(who_ + " close");
        inner_.Close();
    }
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override { return inner_.CycleCoeff(std::move(entry)); }
    double AltCoeff(int index) override { return inner_.AltCoeff(index); }
    // Counts through the shared counter before delegating, so calls made by clones add to the same
    // total.
    std::unique_ptr<double[]> Objective(const AllCyclesList* cycles, int numAltruistic, int* numNonZeros) override {
        ++*objectiveCalls_;
        return inner_.Objective(cycles, numAltruistic, numNonZeros);
    }
    int ObjectiveCalls() const { return *objectiveCalls_; }
    KidneyConstraint::ConstraintOp Op() override { return inner_.Op(); }
    double Bound(const ResultHolder& holder) override { return inner_.Bound(holder); }
    std::string Description() override { return inner_.Description(); }
    IPObjective::ObjectiveSense Sense() override { return inner_.Sense(); }
    std::string Extension() const override { return inner_.Extension(); }
    double Limit(const ProblemInfo& info) override { return inner_.Limit(info); }
    double Primal(std::shared_ptr<DataStore> store) override { return inner_.Primal(std::move(store)); }
    double Dual(std::shared_ptr<DataStore> store) override { return inner_.Dual(std::move(store)); }
    bool AllIntegers() override { return inner_.AllIntegers(); }
    // A clone shares the event list and the objective-call counter but has its own Lua executor,
    // which starts unloaded and must be loaded again.
    std::shared_ptr<ScriptExecutor> Clone() const override {
        auto clone = std::make_shared<RecordingExecutor>(events_, "clone");
        clone->objectiveCalls_ = objectiveCalls_;
        return clone;
    }

private:
    std::shared_ptr<std::vector<std::string>> events_;
    std::shared_ptr<int> objectiveCalls_ = std::make_shared<int>(0);
    std::string who_;
    LuaExecutor inner_;
};

// A back-end that solves nothing: its result is empty.  Enough to drive the
// criteria loop without a solver library.
class EmptyModeller : public AlgorithmModeller {
public:
    // Yields "(EMPTY) " followed by the finder context's name, and throws if no finder context is
    // set.
    std::string Name() const override { return FormatName("EMPTY"); }
    // Running only clears the result, so every criterion solved by this back-end ends with an
    // empty result.
    void Run() override { ClearResult(); }
    std::shared_ptr<SolverModel> GetModel() const override { return nullptr; }
    // The clone copies input, cycle strategy, exchange list, objective, data store and bounds
    // calculator. Constraints and the finder context are not set here, so a clone starts with no
    // rows.
    std::shared_ptr<AlgorithmModeller> Clone() const override {
        auto clone = std::make_shared<EmptyModeller>();
        clone->SetInputData(GetInputData());
        clone->SetCycleStrategy(GetCycleStrategy());
        clone->SetExchangeList(GetExchangeList());
        clone->SetObjective(GetObjective());
        clone->SetDataStore(GetDataStore());
        clone->SetBoundsCalculator(GetBoundsCalculator());
        return clone;
    }
};

class EmptyModellerFactory : public IPModellerFactory {
public:
    // Returns a new back-end on each call, whatever the context.
    std::shared_ptr<AlgorithmModeller> Create(std::shared_ptr<AlgorithmContext>) override {
        return std::make_shared<EmptyModeller>();
    }
    std::string AvailableSolvers() const override { return "empty"; }
};

// A cycle strategy that hands out a list made by the test (or none).
class FixedCycleStrategy : public CycleStrategy {
public:
    // The base gets no exchange list or input and a fresh context. Only the all-cycles accessors
    // carry behaviour.
    explicit FixedCycleStrategy(std::shared_ptr<AllCyclesList> cycles)
        : CycleStrategy(nullptr, nullptr, std::make_shared<AlgorithmContext>()), cycles_(std::move(cycles)) {}
    std::shared_ptr<CycleList> Seed() override { return nullptr; }
    PricingResult FindColumns(std::shared_ptr<ValueAccessor>, std::shared_ptr<IPObjective>) override {
        return PricingResult();
    }
    std::shared_ptr<AllCyclesList> GetAllCycles() override { return cycles_; }
    // A null list makes this false, which the row tests use to provoke their column-generation
    // errors.
    bool HasAllCycles() const override { return cycles_ != nullptr; }
    void PrepareColumns() override {}
    void StartPricing() override {}
    bool ResetPricingMode() override { return false; }

private:
    std::shared_ptr<AllCyclesList> cycles_;
};

#endif
