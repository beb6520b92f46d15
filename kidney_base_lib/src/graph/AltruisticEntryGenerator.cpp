/*
 * Appends to the input's entry list one entry for every combination of a non-altruist patient, one
 * of that patient's donors and an altruistic entry. Each is built from the patient, the donor, the
 * altruist entry's source, 0.0, the donor's age and false. Nothing is added when there are no
 * altruists. A missing manager, a missing map or a donor without an age throws.
 */
#include "graph/AltruisticEntryGenerator.h"

#include <string>

#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"

void AltruisticEntryGenerator::Generate(std::shared_ptr<InputData> input) const {
    const auto manager = input->GetIdMapperManager();
    if (!manager) {
        throw KidneyException("The input data has no IdMapperManager to find the altruistic donors");
    }
    const auto altruists = manager->GetAltruisticEntries();
    if (!altruists || altruists->empty()) {
        return;
    }
    const auto entries = input->GetEntries();
    const auto patientDonors = manager->GetPatientDonors();
    const auto donorAges = manager->GetDonorAges();
    if (!entries || !patientDonors || !donorAges) {
        throw KidneyException("The input data is incomplete: cannot add the altruistic arcs");
    }
    // Reserves for every patient, including the altruists skipped below, so this is an upper
    // bound.
    entries->reserve(entries->size() + patientDonors->size() * altruists->size());
    for (const auto& [patient, donors] : *patientDonors) {
        if (altruists->count(patient) != 0) {
            continue;
        }
        for (int donor : donors) {
            auto age = donorAges->find(donor);
            if (age == donorAges->end()) {
                // Entries for donors handled earlier are already appended when this throws.
                throw KidneyException("Donor " + std::to_string(donor) +
                                      " does not appear to have an age stored against it");
            }
            for (const auto& altruist : *altruists) {
                entries->push_back(
                    std::make_shared<PDPairEntry>(patient, donor, altruist.second->source, 0.0, age->second, false));
            }
        }
    }
}
