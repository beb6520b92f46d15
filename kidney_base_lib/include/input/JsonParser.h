#ifndef KIDNEY_JSON_PARSER_H
#define KIDNEY_JSON_PARSER_H

#include <json/json.h>

#include <string>
#include <vector>

#include "input/AltruistSources.h"
#include "input/Parser.h"

// The JSON form (comments allowed):
//   {"data": {
//      "7": {"dage": 50,                  key: donor id; age 0 to 150
//            "altruistic": false,         optional: true/false or "true"/"false"
//            "sources": [1],              the donor's patients; an altruistic
//                                         donor has none or one
//            "matches": [{"recipient": 2, "score": 0.9}]}   optional for a paired donor
//   }}
// Donors are read in ascending byte order of their keys (so "10" before
// "9"), each donor's sources and matches in array order; each (source,
// match) pair gives one arc.  A member whose value is null counts as absent.
// Numbers follow JsonConversion: true/false read as 1/0, reals are cut
// toward zero where an integer is wanted.  Every fault but a document that
// does not parse is logged; the first stops the parse.
class JsonParser : public Parser {
public:
    std::string Name() const override { return "JSON Parser"; }

protected:
    std::shared_ptr<PDPairEntryList> ReadEntries(std::istream& in) override;

private:
    void CheckData(const Json::Value& data) const;
    void ReadDonor(const std::string& key, const Json::Value& donor, PDPairEntryList& entries);
    int ParseDonorId(const std::string& key) const;
    bool ReadAltruistic(const Json::Value& donor, int donorId) const;
    void RequireKey(const Json::Value& value, const char* key) const;
    int ReadInteger(const char* key, const Json::Value& value) const;
    int ReadBoundedInteger(const char* key, const Json::Value& value, int lower, int upper) const;
    double ReadDouble(const char* key, const Json::Value& value) const;
    int ReadSourceAt(const Json::Value& source) const;
    void ReadSources(const Json::Value& sources, int donorId, std::vector<int>& list) const;
    int AltruistSource(int donorId, const Json::Value& donor);
    void CheckMatches(const Json::Value& matches, bool altruistic, int donorId) const;

    AltruistSources altruists_;
};

#endif
