#include "frame/JsonConversion.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include "frame/CheckedRead.h"
#include "frame/FailedAllocationWatch.h"
#include "frame/InputExcerpt.h"

namespace {

// Integer conversion shared by the 32- and 64-bit forms.
template <typename T>
T ToInteger(const Json::Value& value, const char* typeName) {
    switch (value.type()) {
        case Json::nullValue:
            return 0;
        case Json::booleanValue:
            return value.asBool() ? 1 : 0;
        case Json::intValue: {
            Json::Int64 v = value.asInt64();
            if (v < static_cast<Json::Int64>(std::numeric_limits<T>::min()) ||
                v > static_cast<Json::Int64>(std::numeric_limits<T>::max())) {
                throw std::runtime_error(std::string("Integer out of ") + typeName + " range");
            }
            return static_cast<T>(v);
        }
        case Json::uintValue: {
            Json::UInt64 v = value.asUInt64();
            if (v > static_cast<Json::UInt64>(std::numeric_limits<T>::max())) {
                throw std::runtime_error(std::string("Integer out of ") + typeName + " range");
            }
            return static_cast<T>(v);
        }
        case Json::realValue: {
            double v = std::trunc(value.asDouble());
            // The upper limit is exclusive: max()+1 is exactly representable.
            if (!(v >= static_cast<double>(std::numeric_limits<T>::min()) &&
                  v < -static_cast<double>(std::numeric_limits<T>::min()))) {
                throw std::runtime_error(std::string("Real out of ") + typeName + " range");
            }
            return static_cast<T>(v);
        }
        default:
            throw std::runtime_error(std::string("Type is not convertible to ") + typeName);
    }
}

// The reader's error list with every line longer than an excerpt cut: the
// token a line quotes ("  '1e999...' is not a number."), or else the line.
std::string CutLongLines(const std::string& errors) {
    std::string cut;
    std::size_t start = 0;
    while (start < errors.size()) {
        std::size_t end = errors.find('\n', start);
        if (end == std::string::npos) end = errors.size();
        const std::string_view line(errors.data() + start, end - start);
        const std::size_t open = line.find('\'');
        const std::size_t close = line.rfind('\'');
        if (line.size() <= kInputExcerptLength) {
            cut += line;
        } else if (open != std::string_view::npos && close > open) {
            cut += line.substr(0, open + 1);
            cut += InputExcerpt(line.substr(open + 1, close - open - 1));
            cut += line.substr(close);
        } else {
            cut += InputExcerpt(line);
        }
        if (end < errors.size()) cut += '\n';
        start = end + 1;
    }
    return cut;
}

}  // namespace

double JsonConversion::ToDouble(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue:
            return 0.0;
        case Json::booleanValue:
            return value.asBool() ? 1.0 : 0.0;
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
            return value.asDouble();
        default:
            throw std::runtime_error("Type is not convertible to double");
    }
}

int32_t JsonConversion::ToInt(const Json::Value& value) { return ToInteger<int32_t>(value, "int"); }

int64_t JsonConversion::ToInt64(const Json::Value& value) { return ToInteger<int64_t>(value, "int64"); }

std::string JsonConversion::ToString(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue:
            return std::string();
        case Json::stringValue:
            return value.asString();
        default:
            throw std::runtime_error("Type is not convertible to string");
    }
}

bool JsonConversion::ToBool(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue:
            return false;
        case Json::booleanValue:
            return value.asBool();
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
            return value.asDouble() != 0.0;
        default:
            throw std::runtime_error("Type is not convertible to bool");
    }
}

bool JsonConversion::Parse(std::istream& in, Json::Value& root, std::string& errors, ExtraText extra) {
    // Read here: parseFromStream copies the stream with operator<<, which
    // swallows a failed read or allocation and parses what it got so far.
    const std::string text = CheckedRead::ReadAll(in);
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    builder["allowComments"] = true;
    builder["strictRoot"] = false;
    builder["allowTrailingCommas"] = false;
    builder["failIfExtra"] = extra == ExtraText::Refused;
    // The reader recurses once for every level of nesting; deeper than this
    // it throws instead of overflowing the stack.
    builder["stackLimit"] = kMaxDepth;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const FailedAllocationWatch watch;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const Json::RuntimeError&) {
        // Its only error thrown rather than listed is the depth.
        errors = "* Values nest deeper than " + std::to_string(kMaxDepth) + " levels\n";
        return false;
    }
    if (watch.Failed()) {
        // The reader caught it (a number it could not convert): the document
        // may well be fine, the memory is not.
        throw std::bad_alloc();
    }
    if (!parsed) errors = CutLongLines(errors);
    return parsed;
}
