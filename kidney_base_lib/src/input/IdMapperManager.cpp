#include "input/IdMapperManager.h"

#include "frame/KidneyException.h"

IdMapperManager::IdMapperManager()
    : altruisticEntries(std::make_shared<AltruisticEntryMap>()),
      patientDonors(std::make_shared<PatientDonorMap>()),
      donorAges(std::make_shared<DonorAgeMap>()) {}

void IdMapperManager::EnsureMappers() {
    if (!patientMapper) {
        patientMapper = std::make_shared<IdMapper>();
    }
    if (!donorMapper) {
        donorMapper = std::make_shared<IdMapper>();
    }
}

void IdMapperManager::AddPatient(int external) {
    if (!patientMapper) {
        patientMapper = std::make_shared<IdMapper>();
    }
    patientMapper->Add(nextPatientIndex++, external);
}

void IdMapperManager::AddDonor(int external) {
    if (!donorMapper) {
        donorMapper = std::make_shared<IdMapper>();
    }
    donorMapper->Add(nextDonorIndex++, external);
}

void IdMapperManager::AddPatientDonor(int patient, int donor, int age) {
    EnsureMappers();
    if (!patientMapper->ContainsExternal(patient)) {
        patientMapper->Add(nextPatientIndex++, patient);
    }
    if (!donorMapper->ContainsExternal(donor)) {
        donorMapper->Add(nextDonorIndex++, donor);
    }
    const int internalDonor = donorMapper->GetInternal(donor);
    AddDonorForPatient(patientMapper->GetInternal(patient), internalDonor);
    (*donorAges)[internalDonor] = age;
}

void IdMapperManager::AddEntry(PDPairEntryPtr entry) {
    EnsureMappers();
    MapEntry(entry, *patientMapper, *donorMapper, entry->source, entry->recipient, entry->donor);
}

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
    const int newSource = indexOf(patients, source, nextPatientIndex);
    const int newRecipient = indexOf(patients, recipient, nextPatientIndex);
    const int newDonor = donor == -1 ? -1 : indexOf(donors, donor, nextDonorIndex);
    if (entry->altruistic) {
        (*altruisticEntries)[newSource] = entry;
    }
    entry->source = newSource;
    entry->recipient = newRecipient;
    entry->donor = newDonor;
}

void IdMapperManager::AddDonorForPatient(int patient, int donor) { (*patientDonors)[patient].insert(donor); }

void IdMapperManager::BeginRemap() {
    nextPatientMapper = std::make_shared<IdMapper>();
    nextDonorMapper = std::make_shared<IdMapper>();
    nextPatientIndex = 0;
    nextDonorIndex = 0;
    altruisticEntries->clear();
    patientDonors->clear();
    donorAges->clear();
}

void IdMapperManager::RemapEntry(PDPairEntryPtr entry) {
    if (!nextPatientMapper || !nextDonorMapper) {
        throw KidneyException("BeginRemap must be called before RemapEntry");
    }
    const int source = patientMapper ? patientMapper->GetExternal(entry->source) : entry->source;
    const int recipient = patientMapper ? patientMapper->GetExternal(entry->recipient) : entry->recipient;
    int donor = entry->donor;
    if (donor != -1 && donorMapper) {
        donor = donorMapper->GetExternal(donor);
    }
    MapEntry(entry, *nextPatientMapper, *nextDonorMapper, source, recipient, donor);
    (*donorAges)[entry->donor] = entry->donorAge;
    AddDonorForPatient(entry->source, entry->donor);
}

void IdMapperManager::EndRemap() {
    patientMapper = nextPatientMapper;
    donorMapper = nextDonorMapper;
}
