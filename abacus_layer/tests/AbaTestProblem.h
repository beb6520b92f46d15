#ifndef ABA_TEST_PROBLEM_H
#define ABA_TEST_PROBLEM_H

// A small set-packing problem for the framework's tests: rows
// lo <= sum a_j x_j <= up, 0/1 columns drawn from a hidden list.  A test
// chooses which columns start, how the pricer behaves and what it records.

#include <functional>
#include <memory>
#include <vector>

#include "AbaConstraint.h"
#include "AbaMaster.h"
#include "AbaSub.h"
#include "AbaVariable.h"

struct TestColumn {
    double obj;
    std::vector<int> rows;
    std::vector<double> values;
};

struct TestRowBounds {
    AbaCSense sense;
    double rhs;
};

class TestRow : public AbaConstraint {
public:
    TestRow(AbaMaster* master, int index, const TestRowBounds& bounds)
        : AbaConstraint(master, nullptr, bounds.sense, bounds.rhs, false, false, true), index(index) {}
    double coeff(const AbaVariable* var) const override;
    int index;
};

class TestVar : public AbaVariable {
public:
    TestVar(AbaMaster* master, int id, const TestColumn& column)
        : AbaVariable(master, nullptr, true, false, column.obj, 0.0, 1.0, AbaVarType::Binary), id(id), column(column) {
        ++alive;
    }
    ~TestVar() override { --alive; }
    int id;
    TestColumn column;
    inline static int alive = 0;  // made and not yet destroyed
};

inline double TestRow::coeff(const AbaVariable* var) const {
    const auto& c = static_cast<const TestVar*>(var)->column;
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
        if (c.rows[k] == index) return c.values[k];
    }
    return 0.0;
}

enum class PricerKind {
    Careful,   // offers at most `perCall` improving columns, never one fixed to 0
    Reckless,  // offers every improving column, fixed to 0 or not
    None       // offers nothing
};

class TestMaster : public AbaMaster {
public:
    TestMaster(std::vector<TestRowBounds> rows, std::vector<TestColumn> hidden, std::vector<int> start,
               AbaOptSense sense = AbaOptSense::Max)
        : AbaMaster("test", false, true, sense),
          rowBounds(std::move(rows)),
          hidden(std::move(hidden)),
          start(std::move(start)) {}

    std::vector<TestRowBounds> rowBounds;
    std::vector<TestColumn> hidden;
    std::vector<int> start;
    PricerKind pricer = PricerKind::Careful;
    int perCall = 2;
    int candidates = 1;
    bool integerObjective = false;
    double givenPrimal = 0.0;
    bool hasGivenPrimal = false;
    std::function<void(AbaSub&)> onPricing;  // called at every pricing and Farkas call
    // Judges the programme's solution in place of the framework's default
    // (which takes any solution integral within tolerance).
    std::function<bool(AbaSub&)> judge;
    int offersOfFixedColumns = 0;

protected:
    void initializeParameters() override {
        nBranchingVariableCandidates(candidates);
        objInteger(integerObjective);
    }
    void initializeOptimization() override {
        if (hasGivenPrimal) primalBound(givenPrimal);
        AbaBuffer<AbaConstraint> rows(static_cast<int>(rowBounds.size()));
        for (std::size_t i = 0; i < rowBounds.size(); ++i)
            rows.push(new TestRow(this, static_cast<int>(i), rowBounds[i]));
        AbaBuffer<AbaVariable> vars(static_cast<int>(start.size()));
        for (const int j : start) vars.push(new TestVar(this, j, hidden[static_cast<std::size_t>(j)]));
        initializePools(rows, vars, 0, 0, false);
    }
    AbaSub* firstSub() override;
};

class TestSub : public AbaSub {
public:
    explicit TestSub(TestMaster* master) : AbaSub(master, 0.0, 50.0, 0.0, true), test_(master) { ++alive; }
    TestSub(TestMaster* master, AbaSub* father, const AbaBranchRule& rule)
        : AbaSub(master, father, rule), test_(master) {
        ++alive;
    }
    ~TestSub() override { --alive; }
    inline static int alive = 0;  // made and not yet destroyed

protected:
    // Value of hidden column j under the current duals: the reduced cost, or
    // on an infeasible programme the ray's product r'a.
    double score(const TestColumn& c) const {
        double s = lpInfeasible() ? 0.0 : c.obj;
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            const double y = yVal(c.rows[k]) * c.values[k];
            s += lpInfeasible() ? y : -y;
        }
        return s;
    }
    int offer(AbaBuffer<AbaVariable>& buffer) {
        const bool farkas = lpInfeasible();
        const double sign = test_->maximize() ? 1.0 : -1.0;
        for (std::size_t j = 0; j < test_->hidden.size(); ++j) {
            if (test_->pricer == PricerKind::None) break;
            if (test_->pricer == PricerKind::Careful && buffer.number() >= test_->perCall) break;
            const double s = score(test_->hidden[j]);
            if (farkas ? s >= -1e-9 : sign * s <= 1e-9) continue;
            auto var = std::make_unique<TestVar>(test_, static_cast<int>(j), test_->hidden[j]);
            if (isActive(*var) && !fixedToZero(*var)) continue;
            if (fixedToZero(*var)) {
                ++test_->offersOfFixedColumns;
                if (test_->pricer == PricerKind::Careful) continue;
            }
            buffer.push(var.release());
        }
        return buffer.number();
    }
    int pricing() override {
        if (test_->onPricing) test_->onPricing(*this);
        AbaBuffer<AbaVariable> buffer(freeVarRoom());
        offer(buffer);
        return addVars(buffer);
    }
    int initMakeFeas(const std::vector<int>&, AbaBuffer<AbaVariable>& newVars) override {
        if (test_->onPricing) test_->onPricing(*this);
        return offer(newVars) > 0 ? 0 : 1;
    }
    bool feasible() override { return test_->judge ? test_->judge(*this) : AbaSub::feasible(); }
    AbaSub* generateSon(const AbaBranchRule& rule) override { return new TestSub(test_, this, rule); }

    TestMaster* test_;
};

inline AbaSub* TestMaster::firstSub() { return new TestSub(this); }

#endif
