/*
 * Reads one pool from its JSON, XML and tab fixtures and checks that all three give the same arcs
 * and patient numbering. It also checks that they give the same result once FilteredExchangeList
 * has walked and pruned the entries. Read parses a fixture and records its arcs in external ids
 * and the patient order. It then walks the filtered list and records the patient order again,
 * since the walk leaves the mapper renumbered.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "graph/FilteredExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "input/Parser.h"
#include "input/ParserFactory.h"
#include "ParserTestSupport.h"

namespace {

// (source, recipient, score, age) in external ids: what all three forms carry.
using Arc = std::tuple<int, int, double, int>;

struct Result {
    std::string parser;
    std::vector<Arc> parsed;
    std::vector<int> patients;  // external id of each internal index, after parsing
    std::vector<Arc> filtered;  // walk order of the filtered list
    std::vector<int> filteredPatients;
    std::vector<std::pair<int, int>> filteredDonors;  // (internal source, external donor)
};

// Lists the external id of each internal patient index, in index order.
std::vector<int> Patients(const IdMapperManager& manager) {
    std::vector<int> ids;
    for (int i = 0; i < manager.GetPatientMapper()->Size(); ++i)
        ids.push_back(manager.GetPatientMapper()->GetExternal(i));
    return ids;
}

// Maps an entry's internal source and recipient back to external ids through the numbering the
// manager holds at the time of the call.
Arc External(const PDPairEntry& e, const IdMapperManager& manager) {
    return {manager.GetPatientMapper()->GetExternal(e.source), manager.GetPatientMapper()->GetExternal(e.recipient),
            e.score, e.donorAge};
}

Result Read(const std::string& file) {
    Result result;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The text is read only to learn which parser the factory picks for it; the arcs come from
    // ParseFile.
    result.parser = ParserFactory::CreateForText(text.str())->Name();
    auto input = ParserFactory::ParseFile(file);
    auto manager = input->GetIdMapperManager();
    for (const auto& e : *input->GetEntries()) result.parsed.push_back(External(*e, *manager));
    result.patients = Patients(*manager);

    FilteredExchangeList list(input->GetEntries(), manager);
    list.ResetEntryIterator();
    while (auto e = list.NextEntry()) {
        result.filtered.push_back(External(*e, *manager));
        // Tab fixtures carry no donor ids, so -1 is kept instead of being looked up.
        const int donor = e->donor == -1 ? -1 : manager->GetDonorMapper()->GetExternal(e->donor);
        result.filteredDonors.emplace_back(e->source, donor);
    }
    result.filteredPatients = Patients(*manager);
    return result;
}

}  // namespace

TEST(ThreeFormsTest, OnePoolGivesTheSameEntriesIdsAndFilteredGraph) {
    const Result json = Read("fixtures/small_pool.json");
    const Result xml = Read("fixtures/small_pool.xml");
    const Result tab = Read("fixtures/small_pool.txt");
    EXPECT_EQ(json.parser, "JSON Parser");
    EXPECT_EQ(xml.parser, "XML Parser");
    EXPECT_EQ(tab.parser, "Tab Parser");

    const std::vector<Arc> parsed{{11, 12, 10.5, 45}, {11, 13, 20, 45}, {12, 11, 5, 50}, {12, 13, 7.25, 50},
                                  {13, 11, 12, 38},   {13, 14, 3, 38},  {14, 16, 9, 61}, {15, 11, 4, 29}};
    // 14 gives only to 16, who gives to nobody: both go, and with them 13 -> 14.
    const std::vector<Arc> filtered{{11, 12, 10.5, 45}, {11, 13, 20, 45}, {12, 11, 5, 50},
                                    {12, 13, 7.25, 50}, {13, 11, 12, 38}, {15, 11, 4, 29}};
    for (const Result* r : {&json, &xml, &tab}) {
        SCOPED_TRACE(r->parser);
        EXPECT_EQ(r->parsed, parsed);
        // Patients are numbered by first appearance, source before recipient. The first arc gives
        // 11 and 12, then 13, then 14 from 13 -> 14, 16 from 14 -> 16, and finally 15 from 15 ->
        // 11.
        EXPECT_EQ(r->patients, (std::vector<int>{11, 12, 13, 14, 16, 15}));
        EXPECT_EQ(r->filtered, filtered);
        // After filtering, 14 and 16 are gone and the other four keep their relative order.
        EXPECT_EQ(r->filteredPatients, (std::vector<int>{11, 12, 13, 15}));
    }
    // The two forms with donor ids agree on them too.
    EXPECT_EQ(json.filteredDonors, xml.filteredDonors);
    // The tab form is left out because its arcs all carry donor -1.
    EXPECT_EQ(json.filteredDonors, (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}, {1, 2}, {1, 2}, {2, 3}, {3, 5}}));
}
