/*
 * Splits colon-separated text into a shared list with one ConstraintData per field.
 */
#include "frame/ConstraintData.h"

std::shared_ptr<ConstraintDataList> SplitConstraintNames(const std::string& text) {
    auto names = std::make_shared<ConstraintDataList>();
    std::string::size_type start = 0;
    for (;;) {
        const auto colon = text.find(':', start);
        // Empty fields are kept: "a::b" gives a, an empty name and b, and empty text gives one
        // empty name.
        names->push_back(std::make_shared<ConstraintData>(text.substr(start, colon - start)));
        if (colon == std::string::npos) {
            return names;
        }
        start = colon + 1;
    }
}
