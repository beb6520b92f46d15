#ifndef KIDNEY_TAB_PARSER_H
#define KIDNEY_TAB_PARSER_H

#include <string>

#include "input/InputHandler.h"
#include "input/Parser.h"

// The plain-text form: one arc per line, white-space separated
//     source recipient score donor-age
// A line ends at a line feed, a carriage return, or a carriage return and a
// line feed.  Blank lines are skipped; text after the last value is ignored.  The form
// has no donor ids (every arc gets donor -1) and no altruistic donors.  -1
// cannot be given: a line with fewer readable values, or with -1 as source,
// recipient, age or score, stops the parse with "There appears to be a
// problem with your input file near - <line>".
//
// With 5 columns (SetColumns) a fifth value on each line is the arc's donor
// id; the factory always uses 4.
class TabParser : public InputHandler, public Parser {
public:
    explicit TabParser(int columns) : columns_(columns) {}

    std::string Name() const override { return "Tab Parser"; }
    // Parses fileName; the result is dropped.
    void Read() override;
    virtual void SetColumns(int count) { columns_ = count; }
    virtual int GetColumns() const { return columns_; }

protected:
    std::shared_ptr<PDPairEntryList> ReadEntries(std::istream& in) override;

private:
    // One line, its line end taken off: an arc appended to entries, or none
    // for a blank line.
    void ReadLine(std::string line, PDPairEntryList& entries);

    std::string fileName_;
    int columns_;
};

#endif
