// A read that fails is an error, never the end of the text: an input that
// cannot be read is not an empty pool, nor a configuration of defaults.
#include <gtest/gtest.h>

#include <json/json.h>

#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <new>
#include <streambuf>
#include <string>
#include <system_error>

#include "frame/AppConfig.h"
#include "frame/JsonConversion.h"
#include "frame/KidneyException.h"
#include "input/JsonParser.h"
#include "input/ParserFactory.h"
#include "input/TabParser.h"
#include "input/WeightConfig.h"
#include "input/XMLParser.h"
#include "report/TemplateExpander.h"

namespace {

namespace fs = std::filesystem;

// Opens, then fails every read with EIO (nothing is mapped at address 0).
const char* const kUnreadable = "/proc/self/mem";

std::string ErrorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const KidneyException& e) {
        return e.what();
    }
    return "no error";
}

TEST(ReadFailureTest, AFileThatOpensButCannotBeReadIsAnErrorNamingIt) {
    if (!fs::exists(kUnreadable)) GTEST_SKIP() << kUnreadable << " is not there";
    const std::string file = kUnreadable;
    const std::string dir = ::testing::TempDir() + "read_failure_directory";
    fs::create_directories(dir);
    // A template file that is a link to the unreadable file: its size reads
    // as 0, so a reader going by the size would see an empty template.
    const std::string link = ::testing::TempDir() + "read_failure_template.tpl";
    fs::remove(link);
    fs::create_symlink(file, link);
    const std::string io = ": Input/output error";
    const std::string isDir = ": Is a directory";

    const struct {
        const char* name;
        std::function<void()> read;
        std::string message;
    } cases[] = {
        {"plain-text pool", [&] { TabParser(4).ParseFile(file); }, "Cannot read file " + file + io},
        {"XML pool", [&] { XMLParser().ParseFile(file); }, "Cannot read file " + file + io},
        {"JSON pool", [&] { JsonParser().ParseFile(file); }, "Cannot read file " + file + io},
        {"pool of any form", [&] { ParserFactory::ParseFile(file); }, "Cannot read file " + file + io},
        {"app config file", [&] { AppConfig config(file); }, "Problem reading app config file " + file + io},
        {"app config directory", [&] { AppConfig config(dir); }, "Problem reading app config file " + dir + isDir},
        {"weight file", [&] { WeightConfig weights(file); }, "Problem reading weight config file " + file + io},
        {"template file", [&] { TemplateExpander::Check(link); }, "Cannot read template file " + link + io},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf(c.read), c.message);
    }
}

// Serves a text, then fails the next read with `fail` (which throws), as a
// file's buffer does when the system's read fails.
class FailingBuffer : public std::streambuf {
public:
    FailingBuffer(std::string text, std::function<void()> fail) : text_(std::move(text)), fail_(std::move(fail)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    int_type underflow() override {
        fail_();
        return traits_type::eof();
    }

private:
    std::string text_;
    std::function<void()> fail_;
};

// A read failing after some complete lines or members: the reader stops with
// what made it fail, not with the arcs read so far or a syntax error of the
// text cut short.  Memory running out inside the stream stays std::bad_alloc.
TEST(ReadFailureTest, AReadFailingPartWayStopsTheReaderWithItsCause) {
    const struct {
        const char* name;
        std::function<void(std::istream&)> read;
        std::string text;
    } readers[] = {
        {"plain text", [](std::istream& in) { TabParser(4).ParseStream(in); }, "1 2 0.5 40\n2 1 0.5 40\n"},
        {"XML", [](std::istream& in) { XMLParser().ParseStream(in); }, "<data><entry donor_id=\"1\">"},
        {"JSON", [](std::istream& in) { JsonParser().ParseStream(in); }, "{\"data\": {\"1\": {\"dage\": 45,\n"},
        {"JSON configuration",
         [](std::istream& in) {
             Json::Value root;
             std::string errors;
             JsonConversion::Parse(in, root, errors);
         },
         "{\"log_level\": \"info\",\n"},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        FailingBuffer ioError(reader.text, [] {
            throw std::ios_base::failure("read failed", std::error_code(EIO, std::generic_category()));
        });
        std::istream failingRead(&ioError);
        EXPECT_THROW(reader.read(failingRead), std::ios_base::failure);

        FailingBuffer noMemory(reader.text, [] { throw std::bad_alloc(); });
        std::istream failingAllocation(&noMemory);
        EXPECT_THROW(reader.read(failingAllocation), std::bad_alloc);
    }
}

}  // namespace
