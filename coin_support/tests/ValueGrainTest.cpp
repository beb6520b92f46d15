#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "coin/ValueGrain.h"

namespace {

TEST(ValueGrainTest, TheCoarsestPowerOfTwoOrTenEachValueIsAMultipleOf) {
    const struct {
        double value;
        double grain;
    } cases[] = {
        {8970000097572.0, 4.0},                         // a weight of whole scores: whole units however large
        {1000000014978.0, 2.0},                         //
        {1e10, 1e10},                                   // a power of ten beats the power of two
        {23.4375 * 1000, 0.5},                          // a fraction of a power of two
        {0.7 * 1000, 100.0},                            // the double nearest 0.7, times 1000, within its round-off
        {2.9, 0.1},                                     // no multiple of a power of two, of a tenth
        {-3.0, 1.0},                                    // the size counts
        {M_PI, std::ldexp(1.0, -ValueGrain::kFinest)},  // none: the finest
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ValueGrain::Of(c.value), c.grain) << c.value;
    }
}

TEST(ValueGrainTest, ValuesOfBothKindsShareTheFinerPowerOfTheKindEveryOneHas) {
    ValueGrain grain;
    EXPECT_EQ(grain.Grain(), std::numeric_limits<double>::infinity());
    grain.Add(0.0);  // no value
    EXPECT_EQ(grain.Grain(), std::numeric_limits<double>::infinity());
    grain.Add(0.1);
    grain.Add(0.25);  // 0.1 is no multiple of a power of two: hundredths
    EXPECT_DOUBLE_EQ(grain.Grain(), 0.01);
    grain.Add(8970000097572.0);
    EXPECT_DOUBLE_EQ(grain.Grain(), 0.01);
}

}  // namespace
