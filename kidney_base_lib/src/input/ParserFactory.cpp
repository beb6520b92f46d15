/*
 * Chooses a reader by the first non-blank character of the input: "{" selects JSON, "<" selects
 * XML, and anything else selects tab-separated text. ParseFile reads the file once, picks the
 * parser from that text, and then parses a string stream that holds the same text.
 */
#include "input/ParserFactory.h"

#include <sstream>

#include "frame/CheckedRead.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "input/InputData.h"
#include "input/JsonParser.h"
#include "input/Parser.h"
#include "input/TabParser.h"
#include "input/XMLParser.h"

std::shared_ptr<InputData> ParserFactory::ParseFile(const std::string& fileName) {
    std::istringstream in;
    std::shared_ptr<Parser> parser;
    {
        // One read of the file: a pipe gives its text only once.
        const std::string text = Parser::ReadInputFile(fileName, CheckedRead::ReadAll);
        parser = CreateForText(text);
        // The stream holds its own copy of the text, so text can go out of scope at the end of the
        // block.
        in.str(text);
    }
    if (!parser) {
        KLOG(DEBUG) << "Unknown file type for file " << fileName;
        KRAISE("Unknown file type for file " + fileName);
    }
    return parser->ParseStream(in);
}

std::shared_ptr<Parser> ParserFactory::CreateForText(const std::string& text) { return Create(FileTypeOfText(text)); }

std::shared_ptr<Parser> ParserFactory::Create(InputFileType type) {
    switch (type) {
        case TAB_FILE:
            return std::make_shared<TabParser>(4);
        case JSON_FILE:
            return std::make_shared<JsonParser>();
        case XML_FILE:
            return std::make_shared<XMLParser>();
    }
    // An InputFileType outside the three cases gives null, and ParseFile raises that as an unknown
    // file type.
    return nullptr;
}

InputFileType ParserFactory::FileTypeOfText(const std::string& text) {
    const std::string::size_type first = text.find_first_not_of(" \t\n\r\f\v");
    // Empty or all-blank text counts as tab-separated; for example, "  \n" gives TAB_FILE.
    if (first == std::string::npos) {
        return TAB_FILE;
    }
    switch (text[first]) {
        case '{':
            return JSON_FILE;
        case '<':
            return XML_FILE;
        default:
            return TAB_FILE;
    }
}
