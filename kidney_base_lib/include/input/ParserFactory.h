#ifndef KIDNEY_PARSER_FACTORY_H
#define KIDNEY_PARSER_FACTORY_H

#include <istream>
#include <memory>
#include <string>

class Parser;

// The forms of an input file.  Fixed numbers: never renumber.
enum InputFileType {
    TAB_FILE = 0,   // plain text, one arc per line (TabParser)
    JSON_FILE = 1,  // JsonParser
    XML_FILE = 2    // XMLParser
};

// Makes the parser for an input file.  The form is recognised from the first
// line that is not blank, with every blank and tab removed: "{" is JSON, "<"
// is XML, anything else (an empty file too) plain text.  The factory keeps
// nothing: the caller holds the parser it gets and calls ParseFile on it.
class ParserFactory {
public:
    // DetectFileType, then Create.  Raises "Cannot find file <name>" when the
    // file cannot be opened, "Cannot read file <name>: <reason>" when a read
    // of it fails; answers the empty pointer (with a "DEBUG" record) only for
    // a form without a parser, which detection never gives.
    static std::shared_ptr<Parser> CreateForFile(const std::string& fileName);
    // TAB_FILE: a TabParser with 4 columns; JSON_FILE: a JsonParser;
    // XML_FILE: an XMLParser; any other value: the empty pointer.
    static std::shared_ptr<Parser> Create(InputFileType type);
    static InputFileType DetectFileType(const std::string& fileName);
    // The first line that is not empty once trimmed, trimmed; "" when none.
    static std::string ReadFirstLine(std::istream& in);
    static InputFileType FileTypeOfLine(const std::string& line);
};

#endif
