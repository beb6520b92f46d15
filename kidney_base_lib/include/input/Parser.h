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
// ParserFactory reads a file once and picks the concrete parser from the
// text's first character that is not white space.
class Parser {
public:
    Parser();
    virtual ~Parser() = default;
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Parse on a stream the caller has opened.  A read of it that fails
    // throws what the stream's buffer threw.
    virtual std::shared_ptr<InputData> ParseStream(std::istream& in);
    // Opens the file and parses it with this parser; "Cannot find file
    // <name>" when it cannot be opened, "Cannot read file <name>: <reason>"
    // when a read of it fails (both with their "ERROR" record).
    virtual std::shared_ptr<InputData> ParseFile(const std::string& fileName);
    virtual std::string Name() const = 0;

    std::shared_ptr<IdMapperManager> GetIdMapperManager() const { return idMapperManager_; }

    // Opens an input file for reading; raises "Cannot find file <name>" (with
    // its "ERROR" record) when it cannot be opened or names a directory.
    static void OpenInputFile(const std::string& fileName, std::ifstream& in);
    // Opens the input file and returns read(stream); a read of the file that
    // fails raises "Cannot read file <name>: <reason>" with its "ERROR"
    // record (std::bad_alloc, when memory runs out, passes through).
    template <typename Read>
    static auto ReadInputFile(const std::string& fileName, Read read) {
        std::ifstream in;
        OpenInputFile(fileName, in);
        try {
            return read(in);
        } catch (const std::ios_base::failure& failure) {
            FailRead(fileName, failure);
        }
    }

protected:
    // The form's reader: the whole stream into a new list of arcs in
    // internal indices.  Raises KidneyException at the first fault.
    virtual std::shared_ptr<PDPairEntryList> ReadEntries(std::istream& in) = 0;
    // Logs around ReadEntries and wraps its result with the manager.  Every
    // failed read of the stream throws (CheckedRead::RaiseOnFailure): a
    // reader never takes it for the end of the input.
    virtual std::shared_ptr<InputData> Parse(std::istream& in);

    std::shared_ptr<IdMapperManager> idMapperManager_;

private:
    [[noreturn]] static void FailRead(const std::string& fileName, const std::ios_base::failure& failure);
};

#endif
