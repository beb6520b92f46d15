#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "frame/KidneyException.h"
#include "input/InputData.h"
#include "input/Parser.h"
#include "input/ParserFactory.h"
#include "ParserTestSupport.h"
#include "TestSupport.h"

namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in("fixtures/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The write end of a pipe holding `text` is closed: the reader gets the text
// once, then the end of it.  Closes the read end when destroyed.
class FilledPipe {
public:
    explicit FilledPipe(const std::string& text) {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("no pipe");
        // The fixtures fit in a pipe's buffer, so the write never blocks.
        const bool whole = write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(ends[1]);
        read_ = ends[0];
        if (!whole) throw std::runtime_error("the text does not fit in the pipe");
    }
    ~FilledPipe() { close(read_); }
    FilledPipe(const FilledPipe&) = delete;
    FilledPipe& operator=(const FilledPipe&) = delete;
    std::string Path() const { return "/dev/fd/" + std::to_string(read_); }

private:
    int read_ = -1;
};

}  // namespace

TEST(ParserFactoryTest, RecognisesTheFormFromTheFirstCharacterThatIsNotWhiteSpace) {
    const struct {
        std::string text;
        InputFileType type;
        const char* parser;
    } cases[] = {
        {"   <data></data>", XML_FILE, "XML Parser"}, {"\n  \t \n\t{\"data\": {}}", JSON_FILE, "JSON Parser"},
        {"\r\n\f\v <", XML_FILE, "XML Parser"},       {"", TAB_FILE, "Tab Parser"},
        {"\n \n\t\n", TAB_FILE, "Tab Parser"},        {"\xEF\xBB\xBF{\"data\": {}}", TAB_FILE, "Tab Parser"},
        {"1 2 0.5 40\n{", TAB_FILE, "Tab Parser"},    {"\r\r \t{\"data\": {}}", JSON_FILE, "JSON Parser"},
        {"\r<data/>", XML_FILE, "XML Parser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParserFactory::FileTypeOfText(c.text), c.type);
        auto parser = ParserFactory::CreateForText(c.text);
        ASSERT_TRUE(parser);
        EXPECT_EQ(parser->Name(), c.parser);
    }
    EXPECT_FALSE(ParserFactory::Create(static_cast<InputFileType>(7)));
}

// A pipe (or a FIFO, or standard input) gives its text once: the form is
// recognised from the text that is parsed, not from a read of its own.
TEST(ParserFactoryTest, APoolThroughAPipeReadsAsTheFileItCarries) {
    for (const char* name : {"small_pool.txt", "small_pool.json", "small_pool.xml"}) {
        SCOPED_TRACE(name);
        const TempFile file(Fixture(name));
        const auto expected = ExternalArcs(*ParserFactory::ParseFile(file.Path()));
        ASSERT_EQ(expected.size(), 8u);
        const FilledPipe pipe(Fixture(name));
        EXPECT_EQ(ExternalArcs(*ParserFactory::ParseFile(pipe.Path())), expected);
    }
}

TEST(ParserFactoryTest, AMissingFileOrADirectoryIsReportedAndRecorded) {
    for (const std::string name : {"/nonexistent/pool.json", "/tmp"}) {
        SCOPED_TRACE(name);
        const LogCapture log;
        try {
            ParserFactory::ParseFile(name);
            ADD_FAILURE() << "no error";
        } catch (const KidneyException& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot find file " + name);
        }
        EXPECT_TRUE(log.Has("ERROR", "Cannot find file " + name)) << log.Text();
        auto parser = ParserFactory::Create(TAB_FILE);
        EXPECT_THROW(parser->ParseFile(name), KidneyException);
    }
}
