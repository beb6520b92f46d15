/*
 * Fills a dictionary with one cycle entry's details: id, back-arc count, weight, altruistic flag,
 * alternatives, embedded smaller exchanges, and one PAIRS row per participant. One template serves
 * both a ctemplate dictionary and a CompactDictionary. Participants are listed with chains rotated
 * to start from their altruistic donor. Internal ids become external ones through the mappers the
 * context's IdMapperManager supplies. Numbers are formatted into stack buffers, and order_ is a
 * member buffer reused on each call, so one model fills one entry at a time.
 */
#include "report/CycleEntryTemplateModel.h"

#include <ctemplate/template.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "cycles/CycleEntry.h"
#include "report/CompactDictionary.h"
#include "frame/DisplayContext.h"
#include "input/IdMapper.h"
#include "input/IdMapperManager.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "report/NumbersUtils.h"

namespace {

// The names are hashed once: a run can list millions of cycles.
const ctemplate::StaticTemplateString kId = STS_INIT(kId, "ID");
const ctemplate::StaticTemplateString kBackArcs = STS_INIT(kBackArcs, "BACKARCS");
const ctemplate::StaticTemplateString kWeight = STS_INIT(kWeight, "WEIGHT");
const ctemplate::StaticTemplateString kA = STS_INIT(kA, "A");
const ctemplate::StaticTemplateString kAltruistic = STS_INIT(kAltruistic, "ALTRUISTIC");
const ctemplate::StaticTemplateString kAlts = STS_INIT(kAlts, "ALTS");
const ctemplate::StaticTemplateString kAlt = STS_INIT(kAlt, "ALT");
const ctemplate::StaticTemplateString kEmbedded = STS_INIT(kEmbedded, "EMBEDDED");
const ctemplate::StaticTemplateString kSize = STS_INIT(kSize, "SIZE");
const ctemplate::StaticTemplateString kIds = STS_INIT(kIds, "IDS");
const ctemplate::StaticTemplateString kPairs = STS_INIT(kPairs, "PAIRS");
const ctemplate::StaticTemplateString kP = STS_INIT(kP, "P");
const ctemplate::StaticTemplateString kPatient = STS_INIT(kPatient, "PATIENT");
const ctemplate::StaticTemplateString kD = STS_INIT(kD, "D");
const ctemplate::StaticTemplateString kAltru = STS_INIT(kAltru, "ALTRU");
const ctemplate::StaticTemplateString kB = STS_INIT(kB, "B");
const ctemplate::StaticTemplateString kBack = STS_INIT(kBack, "BACK");
const ctemplate::StaticTemplateString kTb = STS_INIT(kTb, "TB");
const ctemplate::StaticTemplateString kDif = STS_INIT(kDif, "DIF");
const ctemplate::StaticTemplateString kS = STS_INIT(kS, "S");

// Without a mapper the internal id is shown as it is.
int External(const std::shared_ptr<IdMapper>& mapper, int internal) {
    return mapper ? mapper->GetExternal(internal) : internal;
}

// The number in the report's form, without a string of its own.
template <class Dictionary>
void SetDouble(Dictionary* dictionary, const ctemplate::TemplateString& variable, double value, int significantDigits) {
    // DoubleToChars writes into the buffer and answers the length written, which bounds the
    // value's text.
    char text[NumbersUtils::kDoubleTextSize];
    dictionary->SetValue(variable,
                         ctemplate::TemplateString(text, NumbersUtils::DoubleToChars(value, significantDigits, text)));
}

}  // namespace

CycleEntryTemplateModel::CycleEntryTemplateModel(std::shared_ptr<DisplayContext> displayContext)
    : displayContext_(std::move(displayContext)) {}

void CycleEntryTemplateModel::Fill(const CycleEntry& entry, ctemplate::TemplateDictionary* dictionary) {
    FillInto(entry, dictionary);
}

void CycleEntryTemplateModel::FillCompact(const CycleEntry& entry, CompactDictionary* dictionary) {
    FillInto(entry, dictionary);
}

template <class Dictionary>
void CycleEntryTemplateModel::FillInto(const CycleEntry& entry, Dictionary* dictionary) {
    if (dictionary == nullptr) {
        return;
    }
    dictionary->SetIntValue(kId, entry.Id());
    dictionary->SetIntValue(kBackArcs, entry.BackArcCount());
    SetDouble(dictionary, kWeight, entry.CycleWeight(), 15);
    // An empty value for a non-chain entry leaves ALTRUISTIC hidden.
    dictionary->SetValueAndShowSection(kA, entry.AltruisticCycle() ? "true" : "", kAltruistic);
    for (const auto& alternative : entry.GetAlternatives()) {
        dictionary->AddSectionDictionary(kAlts)->SetIntValue(kAlt, alternative->Id());
    }
    // Only sizes strictly below the entry's own can be embedded. For example, a four-way checks
    // sizes 2 and 3.
    for (int n = 2; n < entry.Size(); ++n) {
        if (!entry.ContainsEmbeddedNWays(n)) {
            continue;
        }
        auto* embedded = dictionary->AddSectionDictionary(kEmbedded);
        embedded->SetIntValue(kSize, n);
        for (const auto& cycle : entry.GetEmbeddedNWays(n)) {
            embedded->AddSectionDictionary(kIds)->SetIntValue(kId, cycle->Id());
        }
    }

    // The reused buffer is cleared first so that no participant of an earlier entry remains.
    std::vector<int>& order = order_;
    order.clear();
    entry.Participants().ToList(order);
    if (order.empty()) {
        // An entry with no participants is reported here, since the rows below assume at least
        // one.
        KRAISE("Empty cycle entry", "CycleEntry appears to be unexpectedly empty");
    }
    const bool chain = entry.AltruisticCycle();
    const int altruisticDonor = entry.AltruisticDonor();
    // For example, with order [7, 3, 9] and 3's donor the altruistic one, the rotation gives [3,
    // 9, 7]. When no participant matches, start is end, rotating by begin, which leaves the order
    // unchanged.
    if (chain && entry.GetDonorFor(order.front()) != altruisticDonor) {
        // A chain is written from its altruistic donor.
        const auto start = std::find_if(order.begin(), order.end(), [&](int participant) {
            return entry.GetDonorFor(participant) == altruisticDonor;
        });
        std::rotate(order.begin(), start == order.end() ? order.begin() : start, order.end());
    }

    std::shared_ptr<IdMapper> patients;
    std::shared_ptr<IdMapper> donors;
    // Without a context or manager both mappers stay null, and ids are written as internal ids.
    if (const auto manager = displayContext_ ? displayContext_->GetIdMapperManager() : nullptr) {
        patients = manager->GetPatientMapper();
        donors = manager->GetDonorMapper();
    }
    const bool backArcsShown = order.size() > 2;
    for (size_t i = 0; i < order.size(); ++i) {
        const int a = order[i];
        // The index wraps so the last participant pairs with the first. For example, [3, 9, 7]
        // gives pairs 3→9, 9→7 and 7→3.
        const int b = order[(i + 1) % order.size()];
        const int donor = entry.GetDonorFor(a);
        const bool altruisticRow = chain && donor == altruisticDonor;
        auto* pair = dictionary->AddSectionDictionary(kPairs);
        // The altruistic donor's row writes no patient id, so PATIENT stays hidden. It writes the
        // donor and sets A to show ALTRU instead.
        if (!altruisticRow) {
            char digits[16];
            // 16 characters hold any 32-bit int with its sign.
            const auto end = std::to_chars(digits, digits + sizeof digits, External(patients, a)).ptr;
            pair->SetValueAndShowSection(kP, ctemplate::TemplateString(digits, static_cast<size_t>(end - digits)),
                                         kPatient);
        }
        pair->SetIntValue(kD, External(donors, donor));
        if (altruisticRow) {
            pair->SetValueAndShowSection(kA, "true", kAltru);
        }
        // Back arcs are written only for exchanges of three or more participants, and only where
        // the entry reports one from a to b.
        if (backArcsShown && entry.BackArcExists(a, b)) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, entry.BackArcId(a, b)).ptr;
            pair->SetValueAndShowSection(kB, ctemplate::TemplateString(digits, static_cast<size_t>(end - digits)),
                                         kBack);
        }
        // The tie-breaker is written to 6 significant digits; the age-difference points and the
        // weight are written to 17.
        SetDouble(pair, kTb, entry.GetTieBreaker(a, b), 6);
        SetDouble(pair, kDif, entry.GetAgeDifferencePoints(a, b), 17);
        SetDouble(pair, kS, entry.GetWeightBetween(a, b), 17);
    }
}
