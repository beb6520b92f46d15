/*
 * Checks that WeightConfig reads five weights from a JSON object file, keeping defaults for
 * missing members. It also checks that InputData starts empty and loads such a file when asked. A
 * bad file raises KidneyException with a fixed message, and text that is not JSON raises the
 * reader's own error list.
 */
#include <gtest/gtest.h>

#include "input/InputData.h"
#include "frame/KidneyException.h"
#include "TestSupport.h"
#include "input/WeightConfig.h"

namespace {

struct Weights {
    // Field order matches the case tables: age weight, overall factor, points for age difference
    // under, max age difference and age formula factor.
    double age, overall, points, maxDiff, formula;
};

void ExpectWeights(const WeightConfig& config, const Weights& w) {
    EXPECT_DOUBLE_EQ(config.ageWeight, w.age);
    EXPECT_DOUBLE_EQ(config.overallFactor, w.overall);
    EXPECT_DOUBLE_EQ(config.pointsForAgeDifferenceUnder, w.points);
    EXPECT_DOUBLE_EQ(config.maxAgeDiff, w.maxDiff);
    EXPECT_DOUBLE_EQ(config.ageFormulaFactor, w.formula);
}

}  // namespace

TEST(WeightConfigTest, ReadsMembersWithDefaultsAndConversions) {
    const struct {
        const char* text;
        Weights expected;
    } cases[] = {
        {"{}", {3, 1000, 20, 70, 1}},
        {"{\"max_age_diff\": null}", {3, 1000, 20, 0, 1}},
        {"// weights\n{\"age_weight\": 2.5, /* c */ \"overall_factor\": true, \"age_formula_factor\": false,"
         " \"other\": \"x\"}",
         {2.5, 1, 20, 70, 0}},
        {"{\"points_for_age_difference_under\": 15, \"max_age_diff\": 60}", {3, 1000, 15, 60, 1}},
    };
    // Missing members keep 3, 1000, 20, 70 and 1. Null reads as 0, true and false as 1 and 0,
    // comments are allowed and unknown members are ignored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempFile file(c.text, ".json");
        ExpectWeights(WeightConfig(file.Path()), c.expected);
    }
    // The default constructor gives the same values as an empty object.
    ExpectWeights(WeightConfig(), {3, 1000, 20, 70, 1});
}

TEST(WeightConfigTest, RejectsUnreadableFiles) {
    const struct {
        const char* text;  // nullptr: no file
        const char* message;
    } cases[] = {
        {nullptr, "Problem finding weight config file"},
        {"[1, 2]", "The weight config file must hold a JSON object"},
        {"{\"age_weight\": \"3\"}", "The value of age_weight in the weight config file must be a number"},
        {"{\"max_age_diff\": [70]}", "The value of max_age_diff in the weight config file must be a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::unique_ptr<TempFile> file;
        // The no-file case uses a path under a directory that does not exist.
        std::string path = "/nonexistent/weight.json";
        if (c.text) {
            file = std::make_unique<TempFile>(c.text, ".json");
            path = file->Path();
        }
        try {
            WeightConfig config(path);
            ADD_FAILURE() << "no error";
        } catch (const KidneyException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(WeightConfigTest, PlainTextRaisesTheReadersErrorList) {
    TempFile file("age weight three", ".json");
    try {
        WeightConfig config(file.Path());
        ADD_FAILURE() << "no error";
    } catch (const KidneyException& e) {
        // Only the location the reader reports is checked, not the rest of its wording.
        EXPECT_NE(std::string(e.what()).find("* Line 1, Column 1"), std::string::npos) << e.what();
    }
}

TEST(InputDataTest, StartsEmptyAndLoadsTheWeightFile) {
    InputData input;
    ASSERT_TRUE(input.GetEntries());
    EXPECT_TRUE(input.GetEntries()->empty());
    // A fresh input has an empty entry list but no manager and no weight config.
    EXPECT_FALSE(input.GetIdMapperManager());
    EXPECT_FALSE(input.GetWeightConfig());
    TempFile file("{\"age_weight\": 4}", ".json");
    input.LoadWeightConfig(file.Path());
    ASSERT_TRUE(input.GetWeightConfig());
    EXPECT_DOUBLE_EQ(input.GetWeightConfig()->ageWeight, 4);
    // A failed load throws.
    EXPECT_THROW(input.LoadWeightConfig("/nonexistent/weight.json"), KidneyException);
}
