/*
 * Test helpers for the COIN-OR model. EntryObjective builds each cycle's coefficient from a
 * callback and gives every altruistic donor left unused one constant. ValuesRow is a constraint
 * row whose column values are fixed, and it counts how often it is loaded. CapturedStdout points
 * file descriptor 1 at a temporary file while a function runs, then reads that file back.
 */
#ifndef KIDNEY_COIN_TEST_SUPPORT_H
#define KIDNEY_COIN_TEST_SUPPORT_H

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "model/IPObjective.h"
#include "model/KidneyConstraint.h"

// Every cycle's coefficient is a function of the entry; every altruistic
// donor left unused gives `unused`.
class EntryObjective : public IPObjective {
public:
    EntryObjective(std::function<double(const CycleEntry&)> value, ObjectiveSense sense = MAX, double unused = 0.0)
        : value_(std::move(value)), unused_(unused) {
        sense_ = sense;
    }
    std::unique_ptr<double[]> ColumnValues(const std::shared_ptr<AllCyclesList>& all,
                                           const std::shared_ptr<AltruisticEntryMap>& altruists) override {
        const int cycles = all->TotalNumberOfCycles();
        const int count = cycles + static_cast<int>(altruists ? altruists->size() : 0);
        auto values = std::make_unique<double[]>(count);
        // Columns are ordered with cycles first, then altruists. For example, 3 cycles and 2
        // altruists give 5 values, and indices 3 and 4 get unused_.
        for (int i = 0; i < count; ++i) values[i] = i < cycles ? value_(*all->GetCycle(i)) : unused_;
        return values;
    }
    double AltCoeff(int) override { return unused_; }
    double CycleCoeff(std::shared_ptr<CycleEntry> entry) override { return value_(*entry); }
    std::string Name() const override { return "EntryObjective"; }
    double Limit(const ProblemInfo&) override { return 0.0; }
    bool AllIntegers() override { return true; }

private:
    std::function<double(const CycleEntry&)> value_;
    double unused_;
};

// A row with given column values (one per column).
class ValuesRow : public KidneyConstraint {
public:
    ValuesRow(std::string name, ConstraintOp op, double bound, std::vector<double> values)
        : KidneyConstraint(op, bound), name_(std::move(name)), values_(std::move(values)) {}
    double CycleCoeff(std::shared_ptr<CycleEntry>) override { return 0.0; }
    double AltCoeff(int) override { return 0.0; }
    double Limit(const ProblemInfo&) override { return 0.0; }
    const double* ColumnValues() override {
        nonZeros_ = 0;
        // Counts the nonzero entries, so {1, 0, 2} gives 2. The pointer is returned without a
        // size, so values_ must hold one entry per column.
        for (double v : values_) nonZeros_ += v != 0.0;
        valuesReady_ = true;
        return values_.data();
    }
    // Tests read loads to check how many times the row was loaded.
    void Load() override { ++loads; }
    std::string Name() const override { return name_; }
    int loads = 0;

private:
    std::string name_;
    std::vector<double> values_;
};

// What the process writes to its standard output (file descriptor 1) while
// the function runs.
inline std::string CapturedStdout(const std::function<void()>& run) {
    // Flushing first keeps output already buffered out of the captured file.
    std::fflush(stdout);
    char name[] = "/tmp/kidney_coin_stdout_XXXXXX";
    const int file = ::mkstemp(name);
    const int saved = ::dup(1);
    ::dup2(file, 1);
    run();
    // Flushing again pushes run's buffered output into the file before descriptor 1 is restored.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(file);
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    // The temporary file is deleted once it has been read.
    std::remove(name);
    return text.str();
}

#endif
