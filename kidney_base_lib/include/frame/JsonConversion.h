#ifndef KIDNEY_JSON_CONVERSION_H
#define KIDNEY_JSON_CONVERSION_H

#include <json/json.h>

#include <cstdint>
#include <istream>
#include <string>

// Conversions of JSON values with fixed rules, independent of the installed
// JsonCpp version's own asX() behaviour:
//  - numbers: integers and reals as they are, true/false as 1/0, null as 0;
//    a string, array or object is an error; a real is cut toward zero when
//    an integer is asked for and must lie within the integer's range;
//  - texts: a string as it is, null as ""; anything else is an error;
//  - booleans: a boolean as it is, a number is true unless 0, null is false;
//    a string, array or object is an error.
// Every failure throws std::runtime_error with a message in the style of the
// JSON library ("Type is not convertible to double").
class JsonConversion {
public:
    static double ToDouble(const Json::Value& value);
    static int32_t ToInt(const Json::Value& value);
    static int64_t ToInt64(const Json::Value& value);
    static std::string ToString(const Json::Value& value);
    static bool ToBool(const Json::Value& value);

    // Reads one whole JSON document with comments allowed and any value at
    // the root.  Returns false and fills errors with the reader's formatted
    // error list when the text is not valid JSON, a token the list quotes cut
    // to its excerpt (InputExcerpt).  A read of the stream that
    // fails throws the stream buffer's exception (CheckedRead::ReadAll), and
    // memory running out while the document is read or parsed throws
    // std::bad_alloc, also where JsonCpp would report it as a fault of the
    // text.  Values nested deeper than kMaxDepth levels are such an error
    // ("* Values nest deeper than 1000 levels").
    //
    // Text after the document's value, other than white space and comments,
    // is ignored, or with ExtraText::Refused an error naming where it starts
    // ("* Line 3, Column 1" and "Extra non-whitespace after JSON value.").
    enum class ExtraText { Ignored, Refused };
    static bool Parse(std::istream& in, Json::Value& root, std::string& errors, ExtraText extra = ExtraText::Ignored);

    static constexpr int kMaxDepth = 1000;
};

#endif
