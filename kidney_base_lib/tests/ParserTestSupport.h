/*
 * Helpers for parser tests: they parse text from a string and read the parsed entries back as
 * tuples in external ids, so results can be compared with plain literals. ParseError turns a parse
 * into the KidneyException's message or "no error".
 */
#ifndef KIDNEY_PARSER_TEST_SUPPORT_H
#define KIDNEY_PARSER_TEST_SUPPORT_H

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"
#include "input/Parser.h"

// An arc in external ids: (source, recipient, donor, age, score, altruistic).
using ExternalArc = std::tuple<int, int, int, int, double, bool>;

inline std::vector<ExternalArc> ExternalArcs(const InputData& input) {
    const auto manager = input.GetIdMapperManager();
    std::vector<ExternalArc> arcs;
    for (const auto& e : *input.GetEntries()) {
        // When there is no donor mapper, the donor field is -1.
        const int donor = manager->GetDonorMapper() ? manager->GetDonorMapper()->GetExternal(e->donor) : -1;
        arcs.emplace_back(manager->GetPatientMapper()->GetExternal(e->source),
                          manager->GetPatientMapper()->GetExternal(e->recipient), donor, e->donorAge, e->score,
                          e->altruistic);
    }
    return arcs;
}

inline std::shared_ptr<InputData> ParseText(Parser& parser, const std::string& text) {
    std::istringstream in(text);
    // The stream lives only for the parse; the returned data does not depend on it.
    return parser.ParseStream(in);
}

// The message of the KidneyException the parse raises, or "no error".
inline std::string ParseError(Parser& parser, const std::string& text) {
    try {
        // The parsed data is discarded; only whether a KidneyException is raised matters.
        ParseText(parser, text);
    } catch (const KidneyException& e) {
        return e.what();
    }
    return "no error";
}

#endif
