#include "input/XMLParser.h"

#include <boost/algorithm/string/case_conv.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "input/IdMapperManager.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "input/TextNumbers.h"

namespace {

std::string Text(const XMLParser::Node& node) { return std::string(node.value(), node.value_size()); }

// The deepest nesting of elements a file may have: far beyond any pool (a
// match's score is five levels down), far below what exhausts the stack of
// the parser, which recurses once per level.
constexpr int kMaxDepth = 1000;

// The text after the first occurrence of end at or after from (the end of
// the text when there is none).
const char* SkipPast(const char* from, const char* end) {
    const char* found = std::strstr(from, end);
    return found == nullptr ? from + std::strlen(from) : found + std::strlen(end);
}

// Whether elements in the NUL-terminated text nest deeper than kMaxDepth,
// counted as rapidxml reads them: a start tag opens a level, an end tag
// closes one, an empty-element tag does neither; comments, CDATA sections,
// declarations and processing instructions hold no element.  Malformed text
// is counted as well as it can be and left to the parser to reject.
bool NestsTooDeep(const char* text) {
    int depth = 0;
    const char* p = text;
    while ((p = std::strchr(p, '<')) != nullptr) {
        ++p;
        if (std::strncmp(p, "!--", 3) == 0) {
            p = SkipPast(p + 3, "-->");
        } else if (std::strncmp(p, "![CDATA[", 8) == 0) {
            p = SkipPast(p + 8, "]]>");
        } else if (*p == '?') {
            p = SkipPast(p + 1, "?>");
        } else if (*p == '!') {
            p = SkipPast(p + 1, ">");
        } else if (*p == '/') {
            depth = std::max(depth - 1, 0);
            p = SkipPast(p + 1, ">");
        } else {
            // A start tag; an attribute's quoted value may hold '>' or "/>".
            char quote = '\0';
            const char* q = p;
            for (; *q != '\0' && (quote != '\0' || *q != '>'); ++q) {
                if (quote != '\0') {
                    quote = *q == quote ? '\0' : quote;
                } else if (*q == '"' || *q == '\'') {
                    quote = *q;
                }
            }
            const bool empty = q > p && q[-1] == '/';
            if (!empty && ++depth > kMaxDepth) {
                return true;
            }
            p = *q == '\0' ? q : q + 1;
        }
    }
    return false;
}

// " at line L, column C" of the byte at offset in text, counted as a text
// editor counts them: a line feed, a carriage return, or both, end a line;
// columns count bytes from 1.
std::string Place(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    return " at line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

// Where a node that rapidxml kept at the top of a document starts in its
// buffer: an element at its "<", a CDATA section at its "<![CDATA[".
const char* StartOf(const XMLParser::Node& node) {
    return node.type() == rapidxml::node_element ? node.name() - 1 : node.value() - std::strlen("<![CDATA[");
}

}  // namespace

std::shared_ptr<PDPairEntryList> XMLParser::ReadEntries(std::istream& in) {
    KLOG(INFO) << "Started parsing using XML parser";
    altruists_.Reset();
    auto entries = std::make_shared<PDPairEntryList>();

    // rapidxml parses a NUL-terminated buffer in place; it must outlive the
    // document.  What it writes there (the ends of names, entities replaced)
    // leaves the places of its nodes as they were, but not the line ends
    // before them: those are counted in the text as read.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<char> buffer(text.size() + 1, '\0');
    std::copy(text.begin(), text.end(), buffer.begin());
    if (NestsTooDeep(buffer.data())) {
        KRAISE("Problem parsing XML file: elements nest deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    rapidxml::xml_document<char> document;
    try {
        document.parse<0>(buffer.data());
    } catch (const rapidxml::parse_error& e) {
        KRAISE(std::string("Problem parsing XML file: ") + e.what() +
               Place(text, static_cast<std::size_t>(e.where<char>() - buffer.data())));
    }
    // One element is the document; rapidxml keeps no comment, processing
    // instruction or declaration as a node, so anything else it kept there
    // (a second element, a CDATA section) stands outside it.
    const Node* root = nullptr;
    for (const Node* node = document.first_node(); node != nullptr; node = node->next_sibling()) {
        if (root == nullptr && node->type() == rapidxml::node_element) {
            root = node;
            continue;
        }
        KRAISE("Problem parsing XML file: content outside the root element" +
               Place(text, static_cast<std::size_t>(StartOf(*node) - buffer.data())));
    }
    const Node* data = document.first_node("data");
    if (data == nullptr) {
        KRAISE("Cannot find root element <data> in XML data");
    }
    for (const Node* entry = data->first_node("entry"); entry != nullptr; entry = entry->next_sibling("entry")) {
        ReadEntry(*entry, *entries);
    }
    return entries;
}

void XMLParser::ReadEntry(const Node& entry, PDPairEntryList& entries) {
    const int donorId = DonorIdOf(entry);
    const bool altruistic = ReadBool(entry, "altruistic");
    const int age = ReadBoundedInteger(entry, "dage", 0, 150);
    std::vector<int> sources;
    if (altruistic) {
        KLOG(DEBUG) << "Found altruistic donor with id " << donorId;
        sources.push_back(AltruistSource(donorId, entry));
    } else {
        ReadSources(entry, donorId, sources);
        for (int source : sources) {
            altruists_.ClaimPairedPatient(source, donorId);
        }
    }
    const Node* matches = entry.first_node("matches");
    CheckMatches(matches, donorId, altruistic);

    for (int source : sources) {
        idMapperManager_->AddPatientDonor(source, donorId, age);
        if (matches == nullptr) {
            continue;
        }
        for (const Node* match = matches->first_node("match"); match != nullptr; match = match->next_sibling("match")) {
            const int recipient = ReadInteger(*match, "recipient");
            altruists_.CheckPatient(recipient, donorId, "recipient");
            const double score = ReadDouble(*match, "score");
            auto arc = std::make_shared<PDPairEntry>(source, donorId, recipient, score, age, altruistic);
            idMapperManager_->AddEntry(arc);
            entries.push_back(arc);
        }
    }
}

int XMLParser::DonorIdOf(const Node& entry) const {
    for (const auto* attribute = entry.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute()) {
        const std::string name =
            boost::algorithm::to_lower_copy(std::string(attribute->name(), attribute->name_size()));
        if (name == "donor_id") {
            const int donorId = ParseInteger(std::string(attribute->value(), attribute->value_size()), -1);
            AltruistSources::CheckDonor(donorId);
            return donorId;
        }
    }
    KRAISE("Could not find a donor attribute attached to at least one entry.");
}

bool XMLParser::ReadBool(const Node& element, const char* name) const {
    const Node* child = element.first_node(name);
    if (child == nullptr) {
        return false;
    }
    const std::string text = Text(*child);
    const char* cursor = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*cursor))) {
        ++cursor;
    }
    if (std::strncmp(cursor, "true", 4) == 0) {
        return true;
    }
    if (std::strncmp(cursor, "false", 5) == 0) {
        return false;
    }
    KRAISE(
        "Problem converting the altruistic element to a boolean. Make sure the value is true or false, case "
        "sensitive.");
}

std::string XMLParser::ReadText(const Node& element, const char* name) const {
    const Node* child = element.first_node(name);
    if (child == nullptr) {
        KRAISE(std::string("At least one element is missing an XML entry for \"") + name + "\"");
    }
    return Text(*child);
}

int XMLParser::ReadInteger(const Node& element, const char* name) const {
    int value = 0;
    if (!TextNumbers::ParseInt(ReadText(element, name), value)) {
        KRAISE("Problem converting one of the XML elements to an integer");
    }
    return value;
}

int XMLParser::ReadBoundedInteger(const Node& element, const char* name, int lower, int upper) const {
    const int value = ReadInteger(element, name);
    if (value < lower) {
        KRAISE("XML integer element with lower bound of " + std::to_string(lower) +
               " was not met (Value was: " + std::to_string(value) + ")");
    }
    if (value > upper) {
        KRAISE("XML integer element with upper bound of " + std::to_string(upper) +
               " was not met (Value was: " + std::to_string(value) + ")");
    }
    return value;
}

double XMLParser::ReadDouble(const Node& element, const char* name) const {
    double value = 0.0;
    if (!TextNumbers::ParseDouble(ReadText(element, name), value)) {
        KRAISE("Problem converting one of the XML elements to a double");
    }
    return value;
}

int XMLParser::ParseInteger(const std::string& text, int donorId) const {
    int value = 0;
    if (!TextNumbers::ParseInt(text, value)) {
        std::string message = "Problem converting one of the integer XML elements to an actual integer";
        if (donorId != -1) {
            message += " near donor with id " + std::to_string(donorId);
        }
        KRAISE(message);
    }
    return value;
}

void XMLParser::ReadSources(const Node& entry, int donorId, std::vector<int>& sources) const {
    const Node* list = entry.first_node("sources");
    if (list == nullptr) {
        KRAISE("There appears to be no <sources> element for donor " + std::to_string(donorId));
    }
    const Node* source = list->first_node("source");
    if (source == nullptr) {
        KRAISE("You have a <sources> element yet no <source> elements for donor " + std::to_string(donorId));
    }
    for (; source != nullptr; source = source->next_sibling("source")) {
        const int id = ParseInteger(Text(*source), -1);
        altruists_.CheckPatient(id, donorId, "source");
        sources.push_back(id);
    }
}

int XMLParser::AltruistSource(int donorId, const Node& entry) {
    const Node* list = entry.first_node("sources");
    if (list == nullptr) {
        return altruists_.SyntheticSource(donorId, *idMapperManager_);
    }
    const Node* source = list->first_node("source");
    if (source == nullptr) {
        KRAISE("Altruistic donor " + std::to_string(donorId) + " supplied a sources element with no sources");
    }
    if (source->next_sibling("source") != nullptr) {
        KRAISE("Altruistic donor " + std::to_string(donorId) + " should only have a single source element");
    }
    const int id = ParseInteger(Text(*source), donorId);
    altruists_.CheckPatient(id, donorId, "source");
    altruists_.ClaimNode(id, donorId);
    return id;
}

void XMLParser::CheckMatches(const Node* matches, int donorId, bool altruistic) const {
    if (matches != nullptr) {
        if (matches->first_node("match") == nullptr) {
            KRAISE("You have a <matches> element with no <match> elements for donor " + std::to_string(donorId) +
                   " If this donor does not have any possible matches then remove the <matches> "
                   "element.");
        }
        return;
    }
    KLOG(WARNING) << "Donor with id " << donorId << " has no <matches> element";
    if (altruistic) {
        KRAISE("A <matches> element is required for altruistic donor " + std::to_string(donorId));
    }
}
