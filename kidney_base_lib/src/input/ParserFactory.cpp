#include "input/ParserFactory.h"

#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <filesystem>
#include <fstream>

#include "input/JsonParser.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "input/TabParser.h"
#include "input/XMLParser.h"

std::shared_ptr<Parser> ParserFactory::CreateForFile(const std::string& fileName) {
    auto parser = Create(DetectFileType(fileName));
    if (!parser) {
        KLOG(DEBUG) << "Unknown file type for file " << fileName;
    }
    return parser;
}

std::shared_ptr<Parser> ParserFactory::Create(InputFileType type) {
    switch (type) {
        case TAB_FILE:
            return std::make_shared<TabParser>(4);
        case JSON_FILE:
            return std::make_shared<JsonParser>();
        case XML_FILE:
            return std::make_shared<XMLParser>();
    }
    return nullptr;
}

InputFileType ParserFactory::DetectFileType(const std::string& fileName) {
    return FileTypeOfLine(Parser::ReadInputFile(fileName, ReadFirstLine));
}

std::string ParserFactory::ReadFirstLine(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
        boost::algorithm::trim(line);
        if (!line.empty()) {
            return line;
        }
    }
    return std::string();
}

InputFileType ParserFactory::FileTypeOfLine(const std::string& line) {
    std::string text = line;
    boost::algorithm::erase_all(text, " ");
    boost::algorithm::erase_all(text, "\t");
    if (!text.empty() && text[0] == '{') {
        return JSON_FILE;
    }
    if (!text.empty() && text[0] == '<') {
        return XML_FILE;
    }
    return TAB_FILE;
}
