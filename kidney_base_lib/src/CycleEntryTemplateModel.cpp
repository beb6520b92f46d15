/*
 * Writes one cycle or chain entry into a template dictionary: the entry's own values, its
 * alternatives, its embedded cycles grouped by size, and then one PAIRS row per participant. The
 * participant list is rotated so that a chain starts at its altruistic donor. When the display
 * context has an id mapper manager, patient and donor ids are converted to external ids.
 */
#include "CycleEntryTemplateModel.h"

#include <ctemplate/template.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CycleEntry.h"
#include "DisplayContext.h"
#include "IdMapper.h"
#include "IdMapperManager.h"
#include "KidneyException.h"
#include "Log.h"
#include "NumbersUtils.h"

namespace {

// With no mapper the internal id is returned unchanged, so a report without mappings shows
// internal ids.
int External(const std::shared_ptr<IdMapper>& mapper, int internal) {
    return mapper ? mapper->GetExternal(internal) : internal;
}

}  // namespace

CycleEntryTemplateModel::CycleEntryTemplateModel(std::shared_ptr<DisplayContext> displayContext)
    : displayContext_(std::move(displayContext)) {}

void CycleEntryTemplateModel::Fill(const CycleEntry& entry, ctemplate::TemplateDictionary* dictionary) {
    if (dictionary == nullptr) {
        return;
    }
    dictionary->SetIntValue("ID", entry.Id());
    dictionary->SetIntValue("BACKARCS", entry.BackArcCount());
    dictionary->SetValue("WEIGHT", NumbersUtils::DoubleToText(entry.CycleWeight(), 15));
    dictionary->SetValueAndShowSection("A", entry.AltruisticCycle() ? "true" : "", "ALTRUISTIC");
    for (const auto& alternative : entry.GetAlternatives()) {
        dictionary->AddSectionDictionary("ALTS")->SetIntValue("ALT", alternative->Id());
    }
    // Sizes run from 2 up to one below the entry's own size, so only strictly smaller cycles count
    // as embedded; a size with none adds no EMBEDDED section.
    for (int n = 2; n < entry.Size(); ++n) {
        if (!entry.ContainsEmbeddedNWays(n)) {
            continue;
        }
        ctemplate::TemplateDictionary* embedded = dictionary->AddSectionDictionary("EMBEDDED");
        embedded->SetIntValue("SIZE", n);
        for (const auto& cycle : entry.GetEmbeddedNWays(n)) {
            embedded->AddSectionDictionary("IDS")->SetIntValue("ID", cycle->Id());
        }
    }

    std::vector<int> order;
    // An empty participant list raises after the entry's own values and sections are already in
    // the dictionary.
    entry.Participants().ToList(order);
    if (order.empty()) {
        KLOG(ERROR) << "Empty cycle entry";
        throw KidneyException("CycleEntry appears to be unexpectedly empty");
    }
    const bool chain = entry.AltruisticCycle();
    const int altruisticDonor = entry.AltruisticDonor();
    // The list is rotated only when the first participant's donor is not the altruistic donor. For
    // example, {5, 7, 9}, where 9's donor is altruistic, becomes {9, 5, 7}. If no participant has
    // that donor, start is end and the order stays.
    if (chain && entry.GetDonorFor(order.front()) != altruisticDonor) {
        // A chain is written from its altruistic donor.
        const auto start = std::find_if(order.begin(), order.end(), [&](int participant) {
            return entry.GetDonorFor(participant) == altruisticDonor;
        });
        std::rotate(order.begin(), start == order.end() ? order.begin() : start, order.end());
    }

    std::shared_ptr<IdMapper> patients;
    std::shared_ptr<IdMapper> donors;
    if (const auto manager = displayContext_ ? displayContext_->GetIdMapperManager() : nullptr) {
        patients = manager->GetPatientMapper();
        donors = manager->GetDonorMapper();
    }
    // A two-way exchange never shows back arcs, even where one exists.
    const bool backArcsShown = order.size() > 2;
    for (size_t i = 0; i < order.size(); ++i) {
        const int a = order[i];
        // The modulo wraps the last row back to the first participant, so a chain's last row pairs
        // with the altruistic donor's row.
        const int b = order[(i + 1) % order.size()];
        const int donor = entry.GetDonorFor(a);
        const bool altruisticRow = chain && donor == altruisticDonor;
        ctemplate::TemplateDictionary* pair = dictionary->AddSectionDictionary("PAIRS");
        if (!altruisticRow) {
            pair->SetValueAndShowSection("P", std::to_string(External(patients, a)), "PATIENT");
        }
        pair->SetIntValue("D", External(donors, donor));
        if (altruisticRow) {
            pair->SetValueAndShowSection("A", "true", "ALTRU");
        }
        if (backArcsShown && entry.BackArcExists(a, b)) {
            pair->SetValueAndShowSection("B", std::to_string(entry.BackArcId(a, b)), "BACK");
        }
        pair->SetValue("TB", NumbersUtils::DoubleToText(entry.GetTieBreaker(a, b), 6));
        pair->SetValue("DIF", NumbersUtils::DoubleToText(entry.GetAgeDifferencePoints(a, b), 17));
        pair->SetValue("S", NumbersUtils::DoubleToText(entry.GetWeightBetween(a, b), 17));
    }
}
