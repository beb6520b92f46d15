/*
 * Fills a ctemplate dictionary with the summary of one algorithm's result. It writes the
 * description, total weight and transplant count, the numbers of two-, three- and n-way exchanges,
 * the id of each cycle, and the altruistic donors the result leaves unused. The cycle limits and
 * id mappers are read from the shared DisplayContext on every Fill, so they reflect the context at
 * that moment.
 */
#include "report/AlgorithmTemplateModel.h"

#include <ctemplate/template.h>

#include <algorithm>
#include <set>

#include "cycles/CycleEntry.h"
#include "cycles/CycleListUtils.h"
#include "frame/DisplayContext.h"
#include "input/IdMapper.h"
#include "input/IdMapperManager.h"
#include "report/NumbersUtils.h"
#include "report/ReportText.h"

AlgorithmTemplateModel::AlgorithmTemplateModel(std::shared_ptr<DisplayContext> displayContext)
    : displayContext_(std::move(displayContext)) {}

void AlgorithmTemplateModel::Fill(const std::shared_ptr<CycleList>& result, std::string description,
                                  ctemplate::TemplateDictionary* dictionary) {
    if (dictionary == nullptr) {
        return;
    }
    // A null result is reported as an empty list, so every count below comes out zero instead of
    // the call failing.
    const CycleList empty;
    const CycleList& list = result ? *result : empty;

    dictionary->SetValue("DESCRIPTION", ReportText::Clean(description));
    dictionary->SetValue("WEIGHT", NumbersUtils::DoubleToText(CycleListUtils::CalculateWeight(list), 15));
    dictionary->SetIntValue("TOTAL", CycleListUtils::CountTotalTransplants(list));
    dictionary->SetIntValue("TWO_WAYS", CycleListUtils::GetNumberOfNCycles(2, list));
    // With cycles capped at two, THREE_WAYS gets an empty string, and SetValueAndShowSection then
    // leaves the THREE section hidden.
    const std::string threeWays = displayContext_->maxCycleSize == 2
                                      ? std::string()
                                      : std::to_string(CycleListUtils::GetNumberOfNCycles(3, list));
    dictionary->SetValueAndShowSection("THREE_WAYS", threeWays, "THREE");

    for (const auto& entry : list) {
        dictionary->AddSectionDictionary("CYCLES")->SetIntValue("CYCLE", entry->Id());
    }

    // The longest exchange is the larger of the cycle cap and the chain length plus one. For
    // example, maxCycleSize 3 and chainLength 4 give 5.
    int largest = std::max(displayContext_->maxCycleSize, displayContext_->chainLength + 1);
    // No exchange is longer than the pool has patients, however high the
    // limits; two- and three-ways are listed as ever.
    const auto mapping = displayContext_->GetIdMapperManager();
    if (mapping && mapping->GetPatientMapper()) {
        // For example, with 2 patients and a largest of 5, largest becomes max(2, 3) = 3, so
        // N_WAYS rows for sizes 2 and 3 are written.
        largest = std::min(largest, std::max(mapping->GetPatientMapper()->Size(), 3));
    }
    for (int n = 2; n <= largest; ++n) {
        ctemplate::TemplateDictionary* ways = dictionary->AddSectionDictionary("N_WAYS");
        ways->SetValue("N", NumbersUtils::NumberToWord(n));
        ways->SetIntValue("N_SIZE", CycleListUtils::GetNumberOfNCycles(n, list));
    }

    const auto manager = displayContext_->GetIdMapperManager();
    const auto altruisticEntries = manager ? manager->GetAltruisticEntries() : nullptr;
    if (altruisticEntries && !altruisticEntries->empty()) {
        std::set<int32_t> unused;
        // UnusedAltruistics fills the set, so each donor appears once, in ascending internal id
        // order.
        CycleListUtils::UnusedAltruistics(list, altruisticEntries, unused);
        const auto donors = manager->GetDonorMapper();
        for (const int32_t donor : unused) {
            dictionary->AddSectionDictionary("ALL_UNUSED")
                ->SetIntValue("UNUSED", donors ? donors->GetExternal(donor) : donor);
        }
    }
}
