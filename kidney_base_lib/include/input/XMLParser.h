#ifndef KIDNEY_XML_PARSER_H
#define KIDNEY_XML_PARSER_H

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

#include "input/AltruistSources.h"
#include "input/Parser.h"

// The XML form:
//   <data>
//     <entry donor_id="7">                 one donor; attribute name in any case
//       <altruistic>false</altruistic>     optional, "true" or "false"
//       <dage>50</dage>                    age, 0 to 150
//       <sources><source>1</source></sources>   the donor's patients; an
//                                          altruistic donor has none or one
//       <matches>                          optional for a paired donor
//         <match><recipient>2</recipient><score>0.9</score></match>
//       </matches>
//     </entry>
//   </data>
// Entries, their sources and their matches are read in document order; each
// (source, match) pair gives one arc.  Element names match with their case;
// other elements are ignored.  The first fault stops the parse with a
// message naming it and, where it can, the donor.  A document whose
// elements nest deeper than 1,000 levels is refused before it is parsed.
// The document is one element: a second one, or any other content beside it
// but white space, comments and processing instructions, is refused as XML
// that does not parse is, naming the line and column where it starts.
class XMLParser : public Parser {
public:
    using Node = rapidxml::xml_node<char>;

    std::string Name() const override { return "XML Parser"; }

protected:
    std::shared_ptr<PDPairEntryList> ReadEntries(std::istream& in) override;

private:
    void ReadEntry(const Node& entry, PDPairEntryList& entries);
    int DonorIdOf(const Node& entry) const;
    bool ReadBool(const Node& element, const char* name) const;
    std::string ReadText(const Node& element, const char* name) const;
    int ReadInteger(const Node& element, const char* name) const;
    int ReadBoundedInteger(const Node& element, const char* name, int lower, int upper) const;
    double ReadDouble(const Node& element, const char* name) const;
    int ParseInteger(const std::string& text, int donorId) const;
    void ReadSources(const Node& entry, int donorId, std::vector<int>& sources) const;
    int AltruistSource(int donorId, const Node& entry);
    void CheckMatches(const Node* matches, int donorId, bool altruistic) const;

    AltruistSources altruists_;
};

#endif
