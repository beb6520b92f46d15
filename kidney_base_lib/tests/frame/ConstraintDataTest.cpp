// Splitting the configured criteria list into names.
#include <gtest/gtest.h>

#include "frame/ConstraintData.h"

namespace {

// Each case pairs a criteria list with the names it should give. Every colon splits, so an empty
// text gives one empty name, and a doubled or edge colon gives an empty name. Spaces around a name
// stay as written, as " Size : weight" shows.
TEST(SplitConstraintNamesTest, EverySeparatorCounts) {
    using Names = std::vector<std::string>;
    const std::vector<std::pair<std::string, Names>> cases = {
        {"quick_effective:size", Names{"quick_effective", "size"}},
        {"", Names{""}},
        {"size", Names{"size"}},
        {"a::b", Names{"a", "", "b"}},
        {":a", Names{"", "a"}},
        {"a:", Names{"a", ""}},
        {" Size : weight", Names{" Size ", " weight"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Names names;
        const auto list = SplitConstraintNames(c.first);
        for (const auto& data : *list) {
            names.push_back(data->Name());
            // Splitting only names the criteria, so each entry comes back with an empty values
            // list.
            EXPECT_TRUE(data->values.empty());
        }
        EXPECT_EQ(names, c.second);
    }
}

}  // namespace
