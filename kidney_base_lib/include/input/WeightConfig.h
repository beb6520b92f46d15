#ifndef KIDNEY_WEIGHT_CONFIG_H
#define KIDNEY_WEIGHT_CONFIG_H

#include <string>

// The parameters of a transplant's weight, read once from the weight file
// ("config/weight.json" unless the run settings name another).  The file
// holds one JSON object (comments allowed); every member is optional and
// takes the default below when absent.  A value is read as a number: true
// and false as 1 and 0, null as 0.
class WeightConfig {
public:
    // All defaults; for callers that build a configuration in code.
    WeightConfig() = default;
    // Reads the file.  Raises KidneyException when it cannot be opened
    // ("Problem finding weight config file"), when a read of it fails
    // ("Problem reading weight config file <path>: <reason>"), with the JSON
    // reader's error list when it does not parse, and naming the member when
    // a value is not a number or the root is not an object.
    explicit WeightConfig(const std::string& path);
    virtual ~WeightConfig() = default;

    double ageWeight = 3;                     // "age_weight"
    double overallFactor = 1000;              // "overall_factor"
    double pointsForAgeDifferenceUnder = 20;  // "points_for_age_difference_under"
    double maxAgeDiff = 70;                   // "max_age_diff"
    double ageFormulaFactor = 1;              // "age_formula_factor"
};

#endif
