/*
 * Tests ValueGrain, which gathers values one by one and reports the coarsest power of two or of
 * ten that every added value is a multiple of, within that value's round-off; it reports 0 when no
 * such power exists and infinity when nothing counted was added. Then it tests ValueSlack and
 * SolverProofExact, which turn a value and such a grain into the slack for comparing a bound with
 * the best value, and into whether the solver's proof at that value counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "coin/ValueGrain.h"
#include "coin/ValueTolerances.h"

namespace {

// 8970000097572 gives 4: it divides by 4 but leaves 4 over by 8, and its last digit 2 rules out
// 10.
TEST(ValueGrainTest, TheCoarsestPowerOfTwoOrTenEachValueIsAMultipleOf) {
    const struct {
        const char* name;
        std::vector<double> values;
        double grain;
    } cases[] = {
        {"a weight of whole scores: whole units however large", {8970000097572.0}, 4.0},
        {"a weight of whole scores, one more", {1000000014978.0}, 2.0},
        {"a power of two itself", {1024.0}, 1024.0},
        {"a power of ten beats the power of two", {1e10}, 1e10},
        {"a fraction of a power of two", {23.4375 * 1000}, 0.5},
        {"finer than any power of ten", {3.0 * std::ldexp(1.0, -30)}, std::ldexp(1.0, -30)},
        {"no multiple of a power of two: tenths", {2.9}, 0.1},
        {"the size counts", {-2.9}, 0.1},
        // 0.37 * 27 lies 2e-16 above 9.99, 0.1 + 0.2 (times 10, less 0.5)
        // 4e-16 above 0.3 (2.5).
        {"hundredths within round-off", {0.37 * 27}, 0.01},
        {"a power of two within round-off", {(0.1 + 0.2) * 10 - 0.5}, 0.5},
        {"none: pi", {M_PI}, 0.0},
        {"none: a third", {1.0 / 3.0}, 0.0},
        // Any double of 1e13 is a multiple of 2^-9; the third lies far from
        // every power above the round-off.
        {"none above the round-off of 1e13", {1e13 + 1.0 / 3.0}, 0.0},
        // 2^-47 is 32 units in the last place of 1, eight times its
        // round-off; 2^-48 four times.
        {"a power of two eight times the round-off tells apart", {1.0 + std::ldexp(1.0, -47)}, std::ldexp(1.0, -47)},
        {"a power of two four times the round-off tells nothing", {1.0 + std::ldexp(1.0, -48)}, 0.0},
        {"zeros count for nothing", {0.0, 700.0, -0.0}, 100.0},
        {"a coarser value leaves it", {0.5, 1e10}, 0.5},
        {"a multiple of the power of two met, not of the power of ten", {700.0, 1024.0}, 4.0},
        {"a multiple of the power of ten met, not of the power of two", {1024.0, 700.0}, 4.0},
        {"tenths, then no more of them", {0.5, 0.1, 0.25}, 0.01},
        {"hundredths still told apart at 1e9", {0.1, 0.25, 1e9 + 0.25}, 0.01},
        {"hundredths lie within the round-off of 9e12", {0.1, 0.25, 8970000097572.0}, 0.0},
        {"a half lies within the round-off of 1e17", {0.5, 1e17}, 0.0},
        {"none, for good", {1.0 / 3.0, 4.0}, 0.0},
    };
    // A fresh ValueGrain for each case, so no grain carries over; Of takes a single value, so it
    // is checked only on one-value cases.
    for (const auto& c : cases) {
        ValueGrain grain;
        for (double value : c.values) grain.Add(value);
        EXPECT_EQ(grain.Grain(), c.grain) << c.name;
        if (c.values.size() == 1) {
            EXPECT_EQ(ValueGrain::Of(c.values.front()), c.grain) << c.name;
        }
    }
}

// A grain of infinity means no value counted: none added, or only zero, NaN and infinity.
TEST(ValueGrainTest, OfNoValueItIsInfinite) {
    ValueGrain grain;
    EXPECT_EQ(grain.Grain(), std::numeric_limits<double>::infinity());
    grain.Add(0.0);
    grain.Add(std::numeric_limits<double>::quiet_NaN());
    grain.Add(std::numeric_limits<double>::infinity());
    EXPECT_EQ(grain.Grain(), std::numeric_limits<double>::infinity());
}

// How closely a bound meets the best solution's value, and whether Cbc's
// proof at that value is one, by the grain of the objective's coefficients.
TEST(ValueSlackTest, HalfTheGrainWhereFinerThanTheSolversButNeverFinerThanRoundOff) {
    // A grain of 0 stands for no grain, as Grain() reports when no power fits.
    const double none = 0.0;
    const struct {
        const char* name;
        double value;
        double grain;
        double slack;
        bool proofExact;
    } cases[] = {
        {"weights of whole units at 1e13: half a unit", 1e13, 1.0, 0.5, false},
        {"weights in halves at 4.6e6: the solvers' 1e-9", 4.6e6, 0.5, 4.6e-3, true},
        {"the solvers' 1e-9 three quarters of the grain: half of it, no proof", 7.5e8, 1.0, 0.5, false},
        {"no grain at 4.6e6: its round-off", 4.6e6, none, 4.6e-8, false},
        {"no grain at 1e13: its round-off, a tenth of a unit", 1e13, none, 0.1, false},
        {"no coefficient met", 3.0, std::numeric_limits<double>::infinity(), 3e-9, true},
    };
    // The slack is the smaller of half the grain and 1e-9 of the value, but never below the
    // round-off: 4.6e6 at grain 0.5 gives 4.6e-3, below 0.25; with no grain it gives 4.6e-8. A
    // proof is exact only where 1e-9 of the value falls below half the grain.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ValueSlack(c.value, c.grain), c.slack) << c.name;
        EXPECT_EQ(SolverProofExact(c.value, c.grain), c.proofExact) << c.name;
    }
}

}  // namespace
