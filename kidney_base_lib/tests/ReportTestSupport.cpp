/*
 * Builds the fixtures that the report tests share, and reads written reports back into the
 * comparable Report summary. MakeIds, MakeEntry and MakeDisplay put together a small id-mapped
 * pool, hand-made entries and a display context, and FakeCycleStrategy lists a solution's entries
 * before their alternatives. ReadReport picks one of four readers by version and format: the JSON
 * readers go through JsonReader, and the XML readers go through ReadXml and small rapidxml
 * helpers. Every reader keeps numbers as the text the report wrote, so the layouts compare field
 * by field, and any absent required value ends the read with std::runtime_error. StrictParse hands
 * the written files to an external python3 checker when the build names one.
 */
#include "ReportTestSupport.h"

#include <json/json.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>

#include "input/IdMapper.h"
#include "input/PDPairEntry.h"

namespace report_test {

// Internal ids 0 to 4 map to patients 7 to 15 and to donors ten times those, so internal 2 is
// patient 11 with donor 110.
std::shared_ptr<IdMapperManager> MakeIds(bool withAltruisticDonors) {
    auto patients = std::make_shared<IdMapper>();
    auto donors = std::make_shared<IdMapper>();
    const int externalPatients[] = {7, 9, 11, 13, 15};
    for (int i = 0; i < 5; ++i) {
        patients->Add(i, externalPatients[i]);
        donors->Add(i, externalPatients[i] * 10);
    }
    auto ids = std::make_shared<IdMapperManager>();
    // The altruistic donors extend both mappers past the five pairs, so their internal ids 5 and 6
    // follow right after them; k = 1 gives patient 2147483646 and donor 501.
    if (withAltruisticDonors) {
        auto altruistic = std::make_shared<AltruisticEntryMap>();
        for (int k = 0; k < 2; ++k) {
            patients->Add(5 + k, 2147483647 - k);
            donors->Add(5 + k, 500 + k);
            (*altruistic)[5 + k] = std::make_shared<PDPairEntry>(5 + k, 5 + k, 3, 0.0, 40, true);
        }
        ids->SetAltruisticEntries(altruistic);
    }
    ids->SetPatientMapper(patients);
    ids->SetDonorMapper(donors);
    return ids;
}

// Pairs are added in path order. Then each transplant, from one pair's participant to the next
// pair's participant, gets its three scores, and the last pair wraps round to the first.
std::shared_ptr<CycleEntry> MakeEntry(int id, const std::vector<std::pair<int, int>>& path, double weight,
                                      int altruisticDonor) {
    auto entry = std::make_shared<CycleEntry>();
    for (const auto& [participant, donor] : path) {
        entry->AddPair(participant, donor);
    }
    // An empty path skips this loop, so the modulo never divides by zero.
    for (size_t i = 0; i < path.size(); ++i) {
        const auto& [a, donor] = path[i];
        const int b = path[(i + 1) % path.size()].first;
        // A transplant is the dummy when the pair it goes into carries the altruistic donor. For
        // path (0,0),(1,1),(5,5) with altruistic donor 5, the step 1→5 gets zeros while 0→1 and
        // 5→0 get 1/3, 20 and 0.1. With the default -1 nothing is a dummy.
        const bool dummy = altruisticDonor >= 0 && path[(i + 1) % path.size()].second == altruisticDonor;
        entry->SetTieBreaker(a, b, dummy ? 0.0 : 1.0 / 3);
        entry->SetAgeDifferencePoints(a, b, dummy ? 0.0 : 20.0);
        entry->SetWeightBetween(a, b, dummy ? 0.0 : 0.1);
        (void)donor;
    }
    entry->SetId(id);
    entry->SetWeight(weight);
    // A negative altruisticDonor leaves the entry an ordinary cycle.
    if (altruisticDonor >= 0) {
        entry->SetAltruistic(true);
        entry->SetAltruisticDonor(altruisticDonor);
    }
    return entry;
}

std::shared_ptr<DisplayContext> MakeDisplay(const std::string& version, const std::string& format, int maxCycleSize,
                                            int chainLength, std::shared_ptr<IdMapperManager> ids) {
    auto display = std::make_shared<DisplayContext>();
    // The templates path is built from the source tree that the build was configured with, and it
    // ends in a slash.
    display->SetTemplatesDir(std::string(KIDNEY_SOURCE_DIR) + "/templates/");
    display->version = version;
    display->SetFormat(format);
    display->maxCycleSize = maxCycleSize;
    display->chainLength = chainLength;
    display->SetIdMapperManager(std::move(ids));
    return display;
}

// There are two passes, so every solution entry is added before any alternative. The chosen
// entries come first in solution order, followed by each entry's alternatives in that same order.
void FakeCycleStrategy::ExpandCycles(const std::shared_ptr<CycleList>& solution,
                                     const std::shared_ptr<AllCyclesList>& list) const {
    for (const auto& entry : *solution) {
        list->AddCycle(entry);
    }
    for (const auto& entry : *solution) {
        for (const auto& alternative : entry->GetAlternatives()) {
            list->AddCycle(alternative);
        }
    }
}

namespace {

// Every absent required value in the readers ends here, naming the member, the <element> or the
// element@attribute that was looked for.
[[noreturn]] void Missing(const std::string& what) { throw std::runtime_error("report lacks " + what); }

// Splits on the separator and drops empty fields, so a run of separators counts as one and an
// empty text gives no words: "4  7 " yields {"4", "7"}.
std::vector<std::string> Words(const std::string& text, char separator = ' ') {
    std::vector<std::string> words;
    std::stringstream stream(text);
    std::string word;
    while (std::getline(stream, word, separator)) {
        if (!word.empty()) {
            words.push_back(word);
        }
    }
    return words;
}

// ---- JSON ----

class JsonReader {
public:
    // Holds a reference to the caller's text, not a copy, so the text must outlive the reader,
    // since Number and Numbers cut their results out of it. Parsing uses JsonCpp's strict
    // settings, and a parse error becomes std::runtime_error.
    explicit JsonReader(const std::string& text) : text_(text) {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
            throw std::runtime_error("JSON does not parse: " + errors);
        }
    }

    // A member's number as written, or "" when the member is optional and absent.
    std::string Number(const Json::Value& object, const char* name, bool required = true) const {
        if (!object.isMember(name)) {
            if (required) Missing(name);
            return "";
        }
        const Json::Value& value = object[name];
        if (!value.isNumeric()) throw std::runtime_error(std::string(name) + " is not a number");
        // Offsets into the source give the literal as written, so 0.10 stays "0.10" rather than
        // being reformatted through a double, and two layouts compare by exact text.
        return text_.substr(static_cast<size_t>(value.getOffsetStart()),
                            static_cast<size_t>(value.getOffsetLimit() - value.getOffsetStart()));
    }
    std::string String(const Json::Value& object, const char* name) const {
        if (!object.isMember(name) || !object[name].isString()) Missing(name);
        return object[name].asString();
    }
    // An absent member reads as false. A present member must be literally true, otherwise the read
    // fails, so a written false is rejected as well.
    bool True(const Json::Value& object, const char* name) const {
        if (!object.isMember(name)) return false;
        if (!object[name].isBool() || !object[name].asBool()) throw std::runtime_error(std::string(name) + " not true");
        return true;
    }
    const Json::Value& Array(const Json::Value& object, const char* name) const {
        if (!object.isMember(name) || !object[name].isArray()) Missing(name);
        return object[name];
    }
    std::vector<std::string> Numbers(const Json::Value& object, const char* name) const {
        std::vector<std::string> numbers;
        const Json::Value& array = Array(object, name);
        for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
            // Each element's raw source text is taken with no type check, whatever JSON type it
            // holds.
            numbers.push_back(text_.substr(static_cast<size_t>(array[i].getOffsetStart()),
                                           static_cast<size_t>(array[i].getOffsetLimit() - array[i].getOffsetStart())));
        }
        return numbers;
    }
    // Each element of the embedded array must carry a numeric size and an ids array, and the pairs
    // keep array order.
    std::vector<std::pair<std::string, std::vector<std::string>>> Embedded(const Json::Value& object) const {
        std::vector<std::pair<std::string, std::vector<std::string>>> embedded;
        for (const Json::Value& size : Array(object, "embedded")) {
            embedded.emplace_back(Number(size, "size"), Numbers(size, "ids"));
        }
        return embedded;
    }
    Result ReadResult(const Json::Value& object) const {
        Result result;
        result.description = String(object, "description");
        result.weight = Number(object, "weight");
        result.total = Number(object, "total_transplants");
        result.twoWays = Number(object, "two_ways");
        // three_ways is the only result figure that may be missing, and it then reads as "".
        result.threeWays = Number(object, "three_ways", false);
        for (const Json::Value& size : Array(object, "cycle_sizes")) {
            result.sizes.emplace_back(String(size, "ways"), Number(size, "count"));
        }
        result.chosen = Numbers(object, "chosen_cycles");
        result.unused = Numbers(object, "unused_altruistic_donors");
        return result;
    }
    // The flag's member name differs by layout, so the caller passes it in; patient and backarc
    // may be missing and then read as "".
    Pair ReadPair(const Json::Value& object, const char* altruistic) const {
        Pair pair;
        pair.patient = Number(object, "patient", false);
        pair.donor = Number(object, "donor");
        pair.altruistic = True(object, altruistic);
        pair.backarc = Number(object, "backarc", false);
        pair.tb = Number(object, "tb");
        pair.dif = Number(object, "dif");
        pair.s = Number(object, "s");
        return pair;
    }

    // Public, so that the report readers start their walk at the top-level object.
    Json::Value root;

private:
    const std::string& text_;
};

// The first layout keeps each result under exchange_data and nests each cycle, with its own pairs
// array, inside all_cycles or collected_cycles.
Report ReadPeltov1Json(const std::string& text) {
    JsonReader json(text);
    Report report;
    report.algorithm = json.String(json.root, "algorithm");
    for (const Json::Value& result : json.Array(json.root, "exchange_data")) {
        report.results.push_back(json.ReadResult(result));
    }
    const auto readCycles = [&json](const Json::Value& array) {
        std::vector<Cycle> cycles;
        for (const Json::Value& object : array) {
            Cycle cycle;
            cycle.id = json.Number(object, "id");
            cycle.weight = json.Number(object, "weight");
            cycle.backarcs = json.Number(object, "backarcs");
            cycle.chain = json.True(object, "altruistic");
            cycle.alternatives = json.Numbers(object, "alternatives");
            cycle.embedded = json.Embedded(object);
            for (const Json::Value& pair : json.Array(object, "pairs")) {
                cycle.pairs.push_back(json.ReadPair(pair, "altruistic"));
            }
            cycles.push_back(cycle);
        }
        return cycles;
    };
    // The flag is assigned inside the condition. An absent section leaves hasAll false and all
    // empty, while a present section that is not an array throws.
    if ((report.hasAll = json.root.isMember("all_cycles")))
        report.all = readCycles(json.Array(json.root, "all_cycles"));
    if ((report.hasCollected = json.root.isMember("collected_cycles")))
        report.collected = readCycles(json.Array(json.root, "collected_cycles"));
    return report;
}

// The second layout keeps results under results and flattens the cycles into one record per
// transplant.
Report ReadPeltov2Json(const std::string& text) {
    JsonReader json(text);
    Report report;
    report.algorithm = json.String(json.root, "algorithm");
    for (const Json::Value& result : json.Array(json.root, "results")) {
        report.results.push_back(json.ReadResult(result));
    }
    // One record per transplant; the records of one entry follow each other
    // and repeat its own values.
    const auto readCycles = [&json](const Json::Value& array) {
        std::vector<Cycle> cycles;
        for (const Json::Value& record : array) {
            Cycle cycle;
            cycle.id = json.Number(record, "cycle");
            cycle.weight = json.Number(record, "cycle_weight");
            cycle.backarcs = json.Number(record, "cycle_backarcs");
            cycle.chain = json.True(record, "chain");
            cycle.alternatives = json.Numbers(record, "alternatives");
            cycle.embedded = json.Embedded(record);
            const Pair pair = json.ReadPair(record, "altruistic_donor");
            // A record opens a new cycle when its id differs from the last one. Otherwise its
            // cycle fields must match the last cycle exactly, with that cycle's pairs cleared for
            // the comparison. Records 4, 4, 7 give two cycles, the first with two pairs; a 4
            // coming after the 7 would start a third cycle.
            if (cycles.empty() || cycles.back().id != cycle.id) {
                cycles.push_back(cycle);
            } else {
                Cycle previous = cycles.back();
                previous.pairs.clear();
                if (!(previous == cycle)) throw std::runtime_error("records of cycle " + cycle.id + " disagree");
            }
            // The record's pair joins the newest cycle, whether that cycle was just opened or
            // continued.
            cycles.back().pairs.push_back(pair);
        }
        return cycles;
    };
    if ((report.hasAll = json.root.isMember("all_cycles")))
        report.all = readCycles(json.Array(json.root, "all_cycles"));
    if ((report.hasCollected = json.root.isMember("collected_cycles")))
        report.collected = readCycles(json.Array(json.root, "collected_cycles"));
    return report;
}

// ---- XML ----

using Node = rapidxml::xml_node<>;

// first_node gives null when the element is absent. Optional lookups pass that null on, and
// required ones throw.
const Node* Child(const Node* node, const char* name, bool required = true) {
    const Node* child = node->first_node(name);
    if (!child && required) Missing(std::string("<") + name + ">");
    return child;
}

std::string Attribute(const Node* node, const char* name, bool required = true) {
    const auto* attribute = node->first_attribute(name);
    if (!attribute) {
        if (required) Missing(std::string(node->name()) + "@" + name);
        return "";
    }
    return attribute->value();
}

// The required child's text content.
std::string Text(const Node* node, const char* name) { return Child(node, name)->value(); }

// Every child element of that name must carry the attribute; having no such children gives an
// empty list.
std::vector<std::string> Attributes(const Node* parent, const char* element, const char* name) {
    std::vector<std::string> values;
    for (const Node* node = parent->first_node(element); node; node = node->next_sibling(element)) {
        values.push_back(Attribute(node, name));
    }
    return values;
}

Pair ReadXmlPair(const Node* node, const char* altruistic) {
    Pair pair;
    pair.patient = Attribute(node, "patient", false);
    pair.donor = Attribute(node, "donor");
    // Only the exact value true sets the flag; an absent attribute or any other value reads as
    // false.
    pair.altruistic = Attribute(node, altruistic, false) == "true";
    pair.backarc = Attribute(node, "backarc", false);
    pair.tb = Attribute(node, "tb");
    pair.dif = Attribute(node, "dif");
    pair.s = Attribute(node, "s");
    return pair;
}

// The shared frame for both XML layouts. Results come from each resultsElement child of the
// required kidney_exchange root, and cycles come from the optional all_cycles and
// collected_cycles.
template <class Read>
Report ReadXml(const std::string& text, const char* resultsElement, Read readResult,
               std::vector<Cycle> (*readCycles)(const Node*)) {
    // rapidxml parses in place and needs a writable, null-terminated buffer, so the text is
    // copied. Nodes point into buffer, which is why every value becomes a std::string before
    // returning.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    rapidxml::xml_document<> document;
    // Flags 0 select rapidxml's default parsing; malformed XML throws rapidxml::parse_error, which
    // ReadReport converts.
    document.parse<0>(buffer.data());
    const Node* root = Child(&document, "kidney_exchange");
    Report report;
    report.algorithm = Text(root, "algorithm");
    for (const Node* node = root->first_node(resultsElement); node; node = node->next_sibling(resultsElement)) {
        report.results.push_back(readResult(node));
    }
    // An absent section leaves hasAll or hasCollected false, just as in the JSON readers, so
    // reports compare across formats.
    if (const Node* all = Child(root, "all_cycles", false)) {
        report.hasAll = true;
        report.all = readCycles(all);
    }
    if (const Node* collected = Child(root, "collected_cycles", false)) {
        report.hasCollected = true;
        report.collected = readCycles(collected);
    }
    return report;
}

// In the first layout the alternatives and embedded children are required even when empty, while
// pair elements may be absent.
std::vector<Cycle> ReadPeltov1XmlCycles(const Node* parent) {
    std::vector<Cycle> cycles;
    for (const Node* node = parent->first_node("cycle"); node; node = node->next_sibling("cycle")) {
        Cycle cycle;
        cycle.id = Attribute(node, "id");
        cycle.weight = Attribute(node, "weight");
        cycle.backarcs = Attribute(node, "backarcs");
        cycle.chain = Attribute(node, "altruistic", false) == "true";
        cycle.alternatives = Attributes(Child(node, "alternatives"), "alternative", "id");
        const Node* embedded = Child(node, "embedded");
        for (const Node* size = embedded->first_node("embedded_cycles"); size;
             size = size->next_sibling("embedded_cycles")) {
            std::vector<std::string> ids;
            // Embedded ids are element text here, not attributes.
            for (const Node* id = size->first_node("cycle_id"); id; id = id->next_sibling("cycle_id")) {
                ids.push_back(id->value());
            }
            cycle.embedded.emplace_back(Attribute(size, "size"), ids);
        }
        for (const Node* pair = node->first_node("pair"); pair; pair = pair->next_sibling("pair")) {
            cycle.pairs.push_back(ReadXmlPair(pair, "altruistic"));
        }
        cycles.push_back(cycle);
    }
    return cycles;
}

Report ReadPeltov1Xml(const std::string& text) {
    return ReadXml(
        text, "exchange_data",
        [](const Node* exchange) {
            // Each exchange_data element wraps its figures in a required result child.
            const Node* node = Child(exchange, "result");
            Result result;
            result.description = Text(node, "description");
            result.weight = Text(node, "weight");
            result.total = Text(node, "total_transplants");
            result.twoWays = Text(node, "two_ways");
            if (const Node* three = Child(node, "three_ways", false)) result.threeWays = three->value();
            for (const Node* size = Child(node, "cycle_sizes")->first_node("cycle_size"); size;
                 size = size->next_sibling("cycle_size")) {
                result.sizes.emplace_back(Attribute(size, "ways"), Attribute(size, "count"));
            }
            result.chosen = Attributes(Child(node, "chosen_cycles"), "cycle", "id");
            result.unused = Attributes(Child(node, "unused_altruistic_donors"), "donor", "id");
            return result;
        },
        ReadPeltov1XmlCycles);
}

// Consecutive transplant records merge the same way as in the second JSON layout, but lists arrive
// as space-separated attribute values.
std::vector<Cycle> ReadPeltov2XmlCycles(const Node* parent) {
    std::vector<Cycle> cycles;
    for (const Node* node = parent->first_node("transplant"); node; node = node->next_sibling("transplant")) {
        Cycle cycle;
        cycle.id = Attribute(node, "cycle");
        cycle.weight = Attribute(node, "cycle_weight");
        cycle.backarcs = Attribute(node, "cycle_backarcs");
        cycle.chain = Attribute(node, "chain", false) == "true";
        cycle.alternatives = Words(Attribute(node, "alternatives"));
        // Each embedded item is size:ids with comma-separated ids, so "3:4,7 2:9" gives ("3",
        // {"4","7"}) and ("2", {"9"}).
        for (const std::string& size : Words(Attribute(node, "embedded"))) {
            const auto colon = size.find(':');
            if (colon == std::string::npos) throw std::runtime_error("embedded item without size: " + size);
            cycle.embedded.emplace_back(size.substr(0, colon), Words(size.substr(colon + 1), ','));
        }
        if (cycles.empty() || cycles.back().id != cycle.id) {
            cycles.push_back(cycle);
        } else {
            Cycle previous = cycles.back();
            previous.pairs.clear();
            if (!(previous == cycle)) throw std::runtime_error("records of cycle " + cycle.id + " disagree");
        }
        cycles.back().pairs.push_back(ReadXmlPair(node, "altruistic_donor"));
    }
    return cycles;
}

Report ReadPeltov2Xml(const std::string& text) {
    return ReadXml(
        text, "result",
        [](const Node* node) {
            Result result;
            result.description = Text(node, "description");
            // The description is element text, while the figures are attributes of result itself.
            result.weight = Attribute(node, "weight");
            result.total = Attribute(node, "total_transplants");
            result.twoWays = Attribute(node, "two_ways");
            result.threeWays = Attribute(node, "three_ways", false);
            for (const Node* size = node->first_node("cycle_size"); size; size = size->next_sibling("cycle_size")) {
                result.sizes.emplace_back(Attribute(size, "ways"), Attribute(size, "count"));
            }
            // Both lists are required attributes, so even an empty list must be present as an
            // empty value.
            result.chosen = Words(Attribute(node, "chosen_cycles"));
            result.unused = Words(Attribute(node, "unused_altruistic_donors"));
            return result;
        },
        ReadPeltov2XmlCycles);
}

}  // namespace

// Any version other than peltov1 falls to the second layout, and any format other than json is
// read as XML.
Report ReadReport(const std::string& version, const std::string& format, const std::string& text) {
    try {
        if (version == "peltov1") return format == "json" ? ReadPeltov1Json(text) : ReadPeltov1Xml(text);
        return format == "json" ? ReadPeltov2Json(text) : ReadPeltov2Xml(text);
    } catch (const rapidxml::parse_error& e) {
        throw std::runtime_error(std::string("XML does not parse: ") + e.what());
    }
}

std::string StrictParse(const std::vector<std::string>& files, bool& skipped) {
#ifdef KIDNEY_PYTHON3
    skipped = false;
    // The interpreter, the script path and each file are single-quoted for the shell that popen
    // starts.
    std::string command =
        std::string("'") + KIDNEY_PYTHON3 + "' '" + KIDNEY_SOURCE_DIR + "/kidney_base_lib/tests/check_reports.py'";
    for (const std::string& file : files) {
        command += " '" + file + "'";
    }
    // stderr is merged into stdout, so the script's error messages land in the returned findings.
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // A pipe that cannot be opened is reported as a finding, not as a skip.
    if (!pipe) return "cannot run " + command;
    std::string output;
    char buffer[4096];
    size_t read;
    // Reads until the end of the stream, up to 4096 bytes at a time.
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, read);
    }
    const int status = pclose(pipe);
    // A failure with no output still returns a non-empty text, since "" means success.
    if (status != 0 && output.empty()) output = "check_reports.py failed";
    return status == 0 ? std::string() : output;
#else
    (void)files;
    // Without a configured interpreter nothing is checked, and the caller learns this through
    // skipped.
    skipped = true;
    return std::string();
#endif
}

}  // namespace report_test
