/*
 * Keeps the checks for altruistic donors while input is read. Donors that name no source get
 * synthetic source ids, handed out downward from kFirstSyntheticId. It also records which patients
 * are named by an altruist and which are paired with an ordinary donor. A clash with a real
 * patient id, a negative id, two altruists naming one patient, or a patient both named and paired
 * is raised. Reset returns everything to the starting state.
 */
#include "input/AltruistSources.h"

#include <string>

#include "input/IdMapperManager.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

namespace {

// Never returns, because RaiseAt throws; where is the caller's place, so the log points at the
// failed check.
[[noreturn]] void RejectPairedPatient(SourcePlace where, int altruist, int patientId, int pairedDonor) {
    RaiseAt(where, "Altruistic donor " + std::to_string(altruist) + " names patient " + std::to_string(patientId) +
                       " as its source, who is the patient of donor " + std::to_string(pairedDonor));
}

}  // namespace

void AltruistSources::Reset() {
    nextAltruistSource_ = kFirstSyntheticId;
    altruistSources_.clear();
    syntheticOwners_.clear();
    namedNodes_.clear();
    pairedPatients_.clear();
}

// Repeated calls for one donor return the same id. Each new donor takes the current next id, and
// the counter then moves down by one.
int AltruistSources::SyntheticSource(int donorId, const IdMapperManager& manager) {
    auto known = altruistSources_.find(donorId);
    if (known != altruistSources_.end()) {
        return known->second;
    }
    const int id = nextAltruistSource_;
    const auto patients = manager.GetPatientMapper();
    if (patients && patients->ContainsExternal(id)) {
        KRAISE("Patient id " + std::to_string(id) + " is also the id given to altruistic donor " +
               std::to_string(donorId) + ", which names no source");
    }
    altruistSources_.emplace(donorId, id);
    syntheticOwners_.emplace(id, donorId);
    --nextAltruistSource_;
    return id;
}

// An id above nextAltruistSource_ is taken to be a synthetic id already handed out, and its owner
// is looked up for the message.
void AltruistSources::CheckPatient(int patientId, int donorId, const char* role) const {
    if (patientId < 0) {
        KRAISE("Donor with id " + std::to_string(donorId) + " has the negative " + role + " id " +
               std::to_string(patientId) + "; ids must be 0 or greater");
    }
    if (patientId > nextAltruistSource_) {
        KRAISE("The " + std::string(role) + " id " + std::to_string(patientId) + " of donor with id " +
               std::to_string(donorId) + " is also the id given to altruistic donor " +
               std::to_string(syntheticOwners_.at(patientId)) + ", which names no source");
    }
}

void AltruistSources::ClaimNode(int patientId, int donorId) {
    auto [it, inserted] = namedNodes_.emplace(patientId, donorId);
    if (!inserted && it->second != donorId) {
        KRAISE("Altruistic donors " + std::to_string(it->second) + " and " + std::to_string(donorId) +
               " both name patient " + std::to_string(patientId) + " as their source");
    }
    const auto paired = pairedPatients_.find(patientId);
    if (paired != pairedPatients_.end()) {
        RejectPairedPatient(KHERE, donorId, patientId, paired->second);
    }
}

// Both claim methods check against each other, so the conflict is caught whichever claim comes
// first. Only the first donor recorded for a patient is kept.
void AltruistSources::ClaimPairedPatient(int patientId, int donorId) {
    pairedPatients_.emplace(patientId, donorId);
    const auto altruist = namedNodes_.find(patientId);
    if (altruist != namedNodes_.end()) {
        RejectPairedPatient(KHERE, altruist->second, patientId, donorId);
    }
}

void AltruistSources::CheckDonor(int donorId) {
    if (donorId < 0) {
        KRAISE("The donor id " + std::to_string(donorId) + " is negative; ids must be 0 or greater");
    }
}
