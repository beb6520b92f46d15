/*
 * Reads a pool from JSON whose data object maps each donor id, given as a key, to that donor's
 * record. ReadEntries parses the whole stream and then walks the donor keys in sorted order
 * through ReadDonor. ReadDonor reads the donor's age, altruistic flag, sources and matches, and
 * makes one entry per source and match. Each entry goes both into the returned list and into the
 * shared id mapper. altruists_ carries state across the donors of one read and is reset when a
 * read starts.
 */
#include "input/JsonParser.h"

#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/IdMapperManager.h"
#include "frame/InputExcerpt.h"
#include "frame/JsonConversion.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "input/TextNumbers.h"

namespace {

// A missing member and an explicit JSON null both count as absent, since isNull is true for each.
bool Absent(const Json::Value& value) { return value.isNull(); }

// The reader's list of errors on one line, for its log record.
std::string OneLine(const std::string& errors) {
    // Splits at line feeds, trims each piece and drops empty ones, so "a\n  b\n\n" becomes "a b".
    std::vector<std::string> lines;
    boost::algorithm::split(lines, errors, [](char c) { return c == '\n'; });
    std::string joined;
    for (auto& line : lines) {
        boost::algorithm::trim(line);
        if (line.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += line;
    }
    return joined;
}

}  // namespace

std::shared_ptr<PDPairEntryList> JsonParser::ReadEntries(std::istream& in) {
    KLOG(INFO) << "Started parsing using JSON parser";
    // Reset before any donor is read, since ReadDonor and its helpers record into altruists_ as
    // they go.
    altruists_.Reset();
    Json::Value root;
    std::string errors;
    // A second pool, or any words, after the pool is a fault of the file.
    if (!JsonConversion::Parse(in, root, errors, JsonConversion::ExtraText::Refused)) {
        KRAISE("Problem parsing JSON file: " + OneLine(errors), errors);
    }
    // A null root passes here and then fails in CheckData, because its data member is absent; an
    // array or scalar root raises.
    if (!root.isObject() && !root.isNull()) {
        KRAISE("It appears that the root element is not an object");
    }
    // Const access: a missing member reads as null and nothing is added.
    const Json::Value& constRoot = root;
    const Json::Value& data = constRoot["data"];
    CheckData(data);

    auto entries = std::make_shared<PDPairEntryList>();
    std::vector<std::string> keys = data.getMemberNames();
    std::sort(keys.begin(), keys.end());  // byte order
    // Donors are read in string order, so keys "10", "2" and "9" are read in that sequence, not
    // numerically.
    for (const auto& key : keys) {
        ReadDonor(key, data[key], *entries);
    }
    return entries;
}

// An absent member, an empty object, an empty array and any scalar all fail the first test with
// the same message; only a non-empty array reaches the object test.
void JsonParser::CheckData(const Json::Value& data) const {
    if (Absent(data) || data.size() == 0) {  // size() is 0 for a number, string or boolean
        KRAISE("No data element found in the JSON passed",
               "No data element found in the JSON passed. Check the data format you are using.");
    }
    if (!data.isObject()) {
        KRAISE("Key match_data is not an object",
               "The value of key data must be an object with the keys being donor_ids. Check the data format you "
               "are using.");
    }
}

void JsonParser::ReadDonor(const std::string& key, const Json::Value& donor, PDPairEntryList& entries) {
    // The id is parsed first so that every later message can name the donor.
    const int donorId = ParseDonorId(key);
    if (!donor.isObject()) {
        KRAISE("The value of donor " + std::to_string(donorId) + " must be an object");
    }
    // Both bounds are inclusive: 150 is accepted, and 151 raises with the upper-bound message.
    const int age = ReadBoundedInteger("dage", donor, 0, 150);
    const bool altruistic = ReadAltruistic(donor, donorId);
    std::vector<int> sources;
    if (altruistic) {
        KLOG(DEBUG) << "Found altruistic donor with id " << donorId;
        // An altruistic donor has exactly one source, either read from the file or synthetic when
        // the sources member is absent.
        sources.push_back(AltruistSource(donorId, donor));
    } else {
        ReadSources(donor["sources"], donorId, sources);
        for (int source : sources) {
            // Only a paired donor's sources are claimed here; an altruistic donor's source is
            // claimed inside AltruistSource.
            altruists_.ClaimPairedPatient(source, donorId);
        }
    }
    const Json::Value& matches = donor["matches"];
    CheckMatches(matches, altruistic, donorId);

    // Every source gets one arc per match, so a donor with sources 3 and 4 and two matches adds
    // four entries.
    for (int source : sources) {
        // The patient-donor pair is recorded even when the donor has no matches.
        idMapperManager_->AddPatientDonor(source, donorId, age);
        // Only a paired donor with no matches member gets here with a non-array, because
        // CheckMatches raised for every other non-array.
        if (!matches.isArray()) {
            continue;
        }
        for (const Json::Value& match : matches) {
            if (!match.isObject()) {
                KRAISE("Every element of the matches of donor " + std::to_string(donorId) + " must be an object");
            }
            const int recipient = ReadInteger("recipient", match);
            altruists_.CheckPatient(recipient, donorId, "recipient");
            const double score = ReadDouble("score", match);
            auto arc = std::make_shared<PDPairEntry>(source, donorId, recipient, score, age, altruistic);
            idMapperManager_->AddEntry(arc);
            entries.push_back(arc);
        }
    }
}

// The empty check gives its own message. ParseInt reads only the number at the start of the key,
// so "12x" yields 12.
int JsonParser::ParseDonorId(const std::string& key) const {
    if (key.empty()) {
        KRAISE("One of the donor ids appears to be empty");
    }
    int donorId = 0;
    if (!TextNumbers::ParseInt(key, donorId)) {
        KRAISE("Problem converting the donor id " + InputExcerpt(key) + " to an integer");
    }
    AltruistSources::CheckDonor(donorId);
    return donorId;
}

// Accepts a JSON boolean or the exact strings "true" and "false", and treats absent or null as
// false. Anything else, such as 1 or "True", raises.
bool JsonParser::ReadAltruistic(const Json::Value& donor, int donorId) const {
    const Json::Value& value = donor["altruistic"];
    if (Absent(value)) {
        return false;
    }
    if (value.isBool()) {
        return value.asBool();
    }
    if (value.isString() && (value.asString() == "true" || value.asString() == "false")) {
        return value.asString() == "true";
    }
    KRAISE("The altruistic value of donor " + std::to_string(donorId) + " must be true or false");
}

// Raises when the member is missing or null; value is const, so looking the member up adds nothing
// to it.
void JsonParser::RequireKey(const Json::Value& value, const char* key) const {
    if (Absent(value[key])) {
        KRAISE(std::string("Cannot find the key ") + key + " for one or more elements");
    }
}

// A std::runtime_error from JsonConversion::ToInt becomes the parser's error, with the key named
// in it.
int JsonParser::ReadInteger(const char* key, const Json::Value& value) const {
    RequireKey(value, key);
    try {
        return JsonConversion::ToInt(value[key]);
    } catch (const std::runtime_error&) {
        KRAISE(std::string("When trying to parse an int for key ") + key + " found something other than an int.",
               std::string("It appears that you have something other than an integer value for one of the ") + key +
                   " keys.");
    }
}

int JsonParser::ReadBoundedInteger(const char* key, const Json::Value& value, int lower, int upper) const {
    const int read = ReadInteger(key, value);
    if (read < lower) {
        KRAISE(std::string("When trying to parse an int for key ") + key + " the lower bound of " +
               std::to_string(lower) + " was not met (Value was: " + std::to_string(read) + ")");
    }
    if (read > upper) {
        KRAISE(std::string("When trying to parse an int for key ") + key + " the upper bound of " +
               std::to_string(upper) + " was not met (Value was: " + std::to_string(read) + ")");
    }
    return read;
}

double JsonParser::ReadDouble(const char* key, const Json::Value& value) const {
    RequireKey(value, key);
    try {
        return JsonConversion::ToDouble(value[key]);
    } catch (const std::runtime_error&) {
        KRAISE(std::string("When trying to parse an int for key ") + key + " found something other than an int.",
               std::string("It appears that you have something other than an double value for one of the ") + key +
                   " keys.");
    }
}

int JsonParser::ReadSourceAt(const Json::Value& source) const {
    try {
        return JsonConversion::ToInt(source);
    } catch (const std::runtime_error&) {
        KRAISE("When trying to parse a source id found something other than an integer.",
               "It appears that you have something other than an integer value for a source id.");
    }
}

// Absent, non-array and empty sources each raise with their own message. Otherwise each id is
// checked with altruists_ and appended to list in file order; list is not cleared first.
void JsonParser::ReadSources(const Json::Value& sources, int donorId, std::vector<int>& list) const {
    const std::string id = std::to_string(donorId);
    if (Absent(sources)) {
        KRAISE("Donor " + id + " has no sources");
    }
    if (!sources.isArray()) {
        KRAISE("Sources element is not an array for donor " + id);
    }
    if (sources.empty()) {
        KRAISE("There are no sources in the sources array for donor " + id);
    }
    for (const Json::Value& source : sources) {
        const int patient = ReadSourceAt(source);
        altruists_.CheckPatient(patient, donorId, "source");
        list.push_back(patient);
    }
}

// Without a sources member the source is synthetic and comes from altruists_ with the id mapper.
// With one, the member must hold exactly one id.
int JsonParser::AltruistSource(int donorId, const Json::Value& donor) {
    const Json::Value& sources = donor["sources"];
    if (Absent(sources)) {
        return altruists_.SyntheticSource(donorId, *idMapperManager_);
    }
    std::vector<int> list;
    ReadSources(sources, donorId, list);
    // An empty array has already raised inside ReadSources, so front() below always has an
    // element.
    if (list.size() > 1) {
        KRAISE("Donor with id " + std::to_string(donorId) + "is an altruistic donor so cannot have multiple sources");
    }
    altruists_.ClaimNode(list.front(), donorId);
    return list.front();
}

// For a paired donor, a missing matches member only logs a warning; for an altruistic donor it
// raises. A present value must be a non-empty array: an empty array, an empty object or a scalar
// raises as missing, and a non-empty object raises as not an array.
void JsonParser::CheckMatches(const Json::Value& matches, bool altruistic, int donorId) const {
    const std::string id = std::to_string(donorId);
    if (Absent(matches) && !altruistic) {
        KLOG(WARNING) << "Matches element for donor " << id << " is empty.";
        return;
    }
    if (Absent(matches) || matches.size() == 0) {
        KRAISE("Cannot find matches element for donor id " + id);
    }
    if (!matches.isArray()) {
        KRAISE("Matches element for donor " + id + " is not an array");
    }
}
