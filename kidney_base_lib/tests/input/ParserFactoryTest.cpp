#include <gtest/gtest.h>

#include "frame/KidneyException.h"
#include "input/Parser.h"
#include "input/ParserFactory.h"
#include "TestSupport.h"

TEST(ParserFactoryTest, RecognisesTheFormFromTheFirstNonBlankLine) {
    const struct {
        std::string text;
        InputFileType type;
        const char* parser;
    } cases[] = {
        {"   <data></data>", XML_FILE, "XML Parser"}, {"\n  \t \n\t{\"data\": {}}", JSON_FILE, "JSON Parser"},
        {"  \t <", XML_FILE, "XML Parser"},           {"", TAB_FILE, "Tab Parser"},
        {"\n \n\t\n", TAB_FILE, "Tab Parser"},        {"\xEF\xBB\xBF{\"data\": {}}", TAB_FILE, "Tab Parser"},
        {"1 2 0.5 40\n", TAB_FILE, "Tab Parser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempFile file(c.text);
        EXPECT_EQ(ParserFactory::DetectFileType(file.Path()), c.type);
        auto parser = ParserFactory::CreateForFile(file.Path());
        ASSERT_TRUE(parser);
        EXPECT_EQ(parser->Name(), c.parser);
    }
    EXPECT_EQ(ParserFactory::FileTypeOfLine(" \t{"), JSON_FILE);
    EXPECT_FALSE(ParserFactory::Create(static_cast<InputFileType>(7)));
}

TEST(ParserFactoryTest, MissingFileOrDirectoryIsReported) {
    for (const std::string name : {"/nonexistent/pool.json", "/tmp"}) {
        try {
            ParserFactory::CreateForFile(name);
            ADD_FAILURE() << "no error for " << name;
        } catch (const KidneyException& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot find file " + name);
        }
        auto parser = ParserFactory::Create(TAB_FILE);
        EXPECT_THROW(parser->ParseFile(name), KidneyException);
    }
}
