#include "input/TabParser.h"

#include <boost/algorithm/string/trim.hpp>

#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/InputExcerpt.h"
#include "frame/Raise.h"
#include "input/TextNumbers.h"

void TabParser::Read() { (void)ParseFile(fileName_); }

std::shared_ptr<PDPairEntryList> TabParser::ReadEntries(std::istream& in) {
    auto entries = std::make_shared<PDPairEntryList>();
    std::string text;
    // Stops at the end of the stream; a read that fails throws (Parse).
    while (std::getline(in, text)) {
        // A line ends at a line feed, a carriage return or both: a file
        // saved with carriage returns alone holds all its lines in one text.
        std::string::size_type start = 0;
        for (;;) {
            const std::string::size_type end = text.find('\r', start);
            ReadLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start), *entries);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return entries;
}

void TabParser::ReadLine(std::string line, PDPairEntryList& entries) {
    boost::algorithm::trim(line);
    if (line.empty()) {
        return;
    }
    // Each value is read only when the one before it was.
    int source = -1;
    int recipient = -1;
    int donorAge = -1;
    int donor = -1;
    double score = -1.0;
    const char* cursor = line.c_str();
    const bool read = TextNumbers::ReadInt(cursor, source) && TextNumbers::ReadInt(cursor, recipient) &&
                      TextNumbers::ReadDouble(cursor, score) && TextNumbers::ReadInt(cursor, donorAge) &&
                      (columns_ != 5 || TextNumbers::ReadInt(cursor, donor));
    if (!read || source == -1 || recipient == -1 || donorAge == -1 || TextNumbers::NearlyEqual(score, -1.0)) {
        KRAISE("There appears to be a problem with your input file near - " + InputExcerpt(line));
    }
    auto entry = std::make_shared<PDPairEntry>(source, donor, recipient, score, donorAge, false);
    idMapperManager_->AddEntry(entry);
    entries.push_back(entry);
}
