/*
 * Loads weight settings from a file holding a JSON object into this object's fields. Each of the
 * listed keys that is present must convert to a number and then overwrites its field. A missing
 * key leaves its field unchanged, and keys not in the list are ignored. A failure to open, read,
 * parse or convert each throws a KidneyException with its own message.
 */
#include "input/WeightConfig.h"

#include <fstream>
#include <stdexcept>

#include "frame/CheckedRead.h"
#include "frame/JsonConversion.h"
#include "frame/KidneyException.h"

WeightConfig::WeightConfig(const std::string& path) {
    std::ifstream in(path);
    if (!in.is_open()) {
        throw KidneyException("Problem finding weight config file");
    }
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = JsonConversion::Parse(in, root, errors);
    } catch (const std::ios_base::failure& failure) {
        throw KidneyException(CheckedRead::Message("Problem reading weight config file " + path, failure));
    }
    if (!parsed) {
        throw KidneyException(errors);
    }
    if (!root.isObject()) {
        throw KidneyException("The weight config file must hold a JSON object");
    }
    // Pairs each key with the field it sets, so that one loop reads them all.
    const struct {
        const char* key;
        double* field;
    } members[] = {
        {"age_weight", &ageWeight},
        {"overall_factor", &overallFactor},
        {"points_for_age_difference_under", &pointsForAgeDifferenceUnder},
        {"max_age_diff", &maxAgeDiff},
        {"age_formula_factor", &ageFormulaFactor},
    };
    for (const auto& member : members) {
        if (!root.isMember(member.key)) {
            continue;
        }
        try {
            *member.field = JsonConversion::ToDouble(root[member.key]);
        } catch (const std::runtime_error&) {
            throw KidneyException(std::string("The value of ") + member.key +
                                  " in the weight config file must be a number");
        }
    }
}
