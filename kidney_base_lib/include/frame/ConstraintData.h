#ifndef KIDNEY_CONSTRAINT_DATA_H
#define KIDNEY_CONSTRAINT_DATA_H

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One entry of the configured list of criteria ("optimal"): the criterion's
// name and a map of further settings, which no criterion uses so far.
class ConstraintData {
public:
    explicit ConstraintData(std::string name) : name_(std::move(name)) {}
    virtual ~ConstraintData() = default;

    const std::string& Name() const { return name_; }

    std::unordered_map<std::string, std::string> values;

private:
    std::string name_;
};

using ConstraintDataList = std::vector<std::shared_ptr<ConstraintData>>;

// Splits a criteria list at every ":" without merging neighbouring
// separators: "" gives one empty name, "a::b" the names a, "" and b.  Names
// are neither trimmed nor lower-cased.
std::shared_ptr<ConstraintDataList> SplitConstraintNames(const std::string& text);

#endif
