#ifndef KIDNEY_PARSER_H
#define KIDNEY_PARSER_H

#include <fstream>
#include <istream>
#include <memory>
#include <string>

#include "input/PDPairEntry.h"

class IdMapperManager;
class InputData;

// Reads one input file into an InputData: the arcs, already rewritten to
// internal indices, and the IdMapperManager that numbered them.  Each parser
// owns its own manager (made by the constructor) and reads one file.
// ParserFactory picks the concrete parser from the file's first character.
class Parser {
public:
    Parser();
    virtual ~Parser() = default;
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Parse on a stream the caller has opened.
    virtual std::shared_ptr<InputData> ParseStream(std::istream& in);
    // Opens the file and parses it; "Cannot find file <name>" when it cannot
    // be opened.
    virtual std::shared_ptr<InputData> ParseFile(const std::string& fileName);
    virtual std::string Name() const = 0;

    std::shared_ptr<IdMapperManager> GetIdMapperManager() const { return idMapperManager_; }

    // Opens an input file for reading; raises "Cannot find file <name>" when
    // it cannot be opened or names a directory.
    static void OpenInputFile(const std::string& fileName, std::ifstream& in);

protected:
    // The form's reader: the whole stream into a new list of arcs in
    // internal indices.  Raises KidneyException at the first fault.
    virtual std::shared_ptr<PDPairEntryList> ReadEntries(std::istream& in) = 0;
    // Logs around ReadEntries and wraps its result with the manager.
    virtual std::shared_ptr<InputData> Parse(std::istream& in);

    std::shared_ptr<IdMapperManager> idMapperManager_;
};

#endif
