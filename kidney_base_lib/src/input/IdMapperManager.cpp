/*
 * Gives external patient and donor ids dense internal indices in order of first appearance, and
 * keeps three maps built from them: altruistic entries by source, donors per patient, and ages per
 * donor. Entries are rewritten in place with their internal ids. Renumbering calls BeginRemap,
 * then RemapEntry for each surviving entry, then EndRemap. The current mappers translate each
 * entry back to external ids, fresh mappers number those from 0, and EndRemap swaps the fresh
 * mappers in.
 */
#include "input/IdMapperManager.h"

#include "frame/KidneyException.h"

// BeginRemap clears these shared maps in place, so every holder of one sees the renumbered
// contents.
IdMapperManager::IdMapperManager()
    : altruisticEntries_(std::make_shared<AltruisticEntryMap>()),
      patientDonors_(std::make_shared<PatientDonorMap>()),
      donorAges_(std::make_shared<DonorAgeMap>()) {}

void IdMapperManager::EnsureMappers() {
    if (!patientMapper_) {
        patientMapper_ = std::make_shared<IdMapper>();
    }
    if (!donorMapper_) {
        donorMapper_ = std::make_shared<IdMapper>();
    }
}

void IdMapperManager::AddPatient(int external) {
    if (!patientMapper_) {
        patientMapper_ = std::make_shared<IdMapper>();
    }
    patientMapper_->Add(nextPatientIndex_++, external);
}

void IdMapperManager::AddDonor(int external) {
    if (!donorMapper_) {
        donorMapper_ = std::make_shared<IdMapper>();
    }
    donorMapper_->Add(nextDonorIndex_++, external);
}

// A donor id of -1 counts as mapped and resolves to -1 unless -1 itself was added. The age is
// stored under the internal donor index.
void IdMapperManager::AddPatientDonor(int patient, int donor, int age) {
    EnsureMappers();
    if (!patientMapper_->ContainsExternal(patient)) {
        patientMapper_->Add(nextPatientIndex_++, patient);
    }
    if (!donorMapper_->ContainsExternal(donor)) {
        donorMapper_->Add(nextDonorIndex_++, donor);
    }
    const int internalDonor = donorMapper_->GetInternal(donor);
    AddDonorForPatient(patientMapper_->GetInternal(patient), internalDonor);
    (*donorAges_)[internalDonor] = age;
}

void IdMapperManager::AddEntry(PDPairEntryPtr entry) {
    EnsureMappers();
    MapEntry(entry, *patientMapper_, *donorMapper_, entry->source, entry->recipient, entry->donor);
}

// The ids are passed separately from the entry because renumbering feeds external ids through
// mappers other than the manager's current ones.
void IdMapperManager::MapEntry(const PDPairEntryPtr& entry, IdMapper& patients, IdMapper& donors, int source,
                               int recipient, int donor) {
    // One lookup per id: an id not yet mapped gets the next index (-1 is
    // always taken as mapped).
    auto indexOf = [](IdMapper& mapper, int external, int& counter) {
        int internal = -1;
        if (external == -1) {
            return mapper.GetInternal(-1);
        }
        if (!mapper.FindInternal(external, internal)) {
            internal = counter++;
            mapper.Add(internal, external);
        }
        return internal;
    };
    const int newSource = indexOf(patients, source, nextPatientIndex_);
    const int newRecipient = indexOf(patients, recipient, nextPatientIndex_);
    const int newDonor = donor == -1 ? -1 : indexOf(donors, donor, nextDonorIndex_);
    // Keyed by the new source, so a later altruistic entry with the same source replaces an
    // earlier one.
    if (entry->altruistic) {
        (*altruisticEntries_)[newSource] = entry;
    }
    entry->source = newSource;
    entry->recipient = newRecipient;
    entry->donor = newDonor;
}

void IdMapperManager::AddDonorForPatient(int patient, int donor) { (*patientDonors_)[patient].insert(donor); }

void IdMapperManager::BeginRemap() {
    nextPatientMapper_ = std::make_shared<IdMapper>();
    nextDonorMapper_ = std::make_shared<IdMapper>();
    nextPatientIndex_ = 0;
    nextDonorIndex_ = 0;
    altruisticEntries_->clear();
    patientDonors_->clear();
    donorAges_->clear();
}

// Example: if the first entry remapped has internal source 7 (external 40) and recipient 3
// (external 12), it becomes source 0 and recipient 1. Its age and its donor set are then filed
// under the new internal ids.
void IdMapperManager::RemapEntry(PDPairEntryPtr entry) {
    if (!nextPatientMapper_ || !nextDonorMapper_) {
        throw KidneyException("BeginRemap must be called before RemapEntry");
    }
    const int source = patientMapper_ ? patientMapper_->GetExternal(entry->source) : entry->source;
    const int recipient = patientMapper_ ? patientMapper_->GetExternal(entry->recipient) : entry->recipient;
    int donor = entry->donor;
    if (donor != -1 && donorMapper_) {
        donor = donorMapper_->GetExternal(donor);
    }
    MapEntry(entry, *nextPatientMapper_, *nextDonorMapper_, source, recipient, donor);
    (*donorAges_)[entry->donor] = entry->donorAge;
    AddDonorForPatient(entry->source, entry->donor);
}

// Until this runs, RemapEntry keeps translating through the old mappers, which is why the new ones
// are held apart.
void IdMapperManager::EndRemap() {
    patientMapper_ = nextPatientMapper_;
    donorMapper_ = nextDonorMapper_;
}
