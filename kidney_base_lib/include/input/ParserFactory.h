#ifndef KIDNEY_PARSER_FACTORY_H
#define KIDNEY_PARSER_FACTORY_H

#include <memory>
#include <string>

class InputData;
class Parser;

// The forms of an input file.  Fixed numbers: never renumber.
enum InputFileType {
    TAB_FILE = 0,   // plain text, one arc per line (TabParser)
    JSON_FILE = 1,  // JsonParser
    XML_FILE = 2    // XMLParser
};

// Reads an input file with the parser of its form.  The form is recognised
// from the first character that is not white space: "{" is JSON, "<" is XML,
// anything else (an empty file too) plain text.
class ParserFactory {
public:
    // Reads the file once, recognises its form from the text read and parses
    // that text, so that a pipe, a FIFO or /dev/stdin reads as the file it
    // carries.  Raises "Cannot find file <name>" when the file cannot be
    // opened, "Cannot read file <name>: <reason>" when a read of it fails,
    // and the parser's errors; each with its "ERROR" record.
    static std::shared_ptr<InputData> ParseFile(const std::string& fileName);
    // The parser of the text's form (FileTypeOfText, then Create).
    static std::shared_ptr<Parser> CreateForText(const std::string& text);
    // TAB_FILE: a TabParser with 4 columns; JSON_FILE: a JsonParser;
    // XML_FILE: an XMLParser; any other value: the empty pointer.
    static std::shared_ptr<Parser> Create(InputFileType type);
    // The form of a text from its first character that is not white space
    // (blank, tab, line feed, carriage return, form feed, vertical tab).
    static InputFileType FileTypeOfText(const std::string& text);
};

#endif
