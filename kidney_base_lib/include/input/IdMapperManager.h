#ifndef KIDNEY_ID_MAPPER_MANAGER_H
#define KIDNEY_ID_MAPPER_MANAGER_H

#include <map>
#include <memory>
#include <set>

#include "input/IdMapper.h"
#include "input/PDPairEntry.h"

// Internal patient index -> internal indices of the donors who give on that
// patient's behalf (an altruistic donor's node counts as a patient with its
// own donor).
using PatientDonorMap = std::map<int, std::set<int>>;
// Internal donor index -> age in years.
using DonorAgeMap = std::map<int, int>;

// Numbers the patients and donors of one input: external ids to dense
// internal indices and back, patients and donors counted separately from 0
// in the order of first registration.  A parser owns one, registers every id
// it reads and rewrites every arc to internal indices (AddEntry); the
// filtered exchange list numbers everything again over the arcs that remain
// (BeginRemap, RemapEntry for each arc, EndRemap).
//
// It also keeps, in internal indices, the altruistic donors' arcs by their
// node, the donors of each patient and each donor's age.  The getters hand
// out the shared containers themselves; a renumbering rebuilds them in place,
// so holders see the new content.  All containers are ordered by id.
class IdMapperManager {
public:
    IdMapperManager();
    virtual ~IdMapperManager() = default;
    IdMapperManager(const IdMapperManager&) = delete;
    IdMapperManager& operator=(const IdMapperManager&) = delete;

    // Empty until the first registration.
    virtual std::shared_ptr<IdMapper> GetPatientMapper() const { return patientMapper_; }
    virtual void SetPatientMapper(std::shared_ptr<IdMapper> mapper) { patientMapper_ = std::move(mapper); }
    virtual void SetDonorMapper(std::shared_ptr<IdMapper> mapper) { donorMapper_ = std::move(mapper); }
    virtual std::shared_ptr<IdMapper> GetDonorMapper() const { return donorMapper_; }

    // Give the id the next index without looking whether it is known: a known
    // id gets a further index, and its old index still maps back to it.
    virtual void AddPatient(int external);
    virtual void AddDonor(int external);
    // Registers one donor of one patient (external ids) with the donor's age;
    // a later age for the same donor replaces the earlier one.
    virtual void AddPatientDonor(int patient, int donor, int age);
    // Registers the ids of an arc given in external ids (per arc: source,
    // recipient, donor) and rewrites the arc to internal indices.  The last
    // arc registered for an altruistic donor's node is the one kept.
    virtual void AddEntry(PDPairEntryPtr entry);

    // Starts a renumbering: empty next mappers, counters at 0, the three
    // containers emptied.
    virtual void BeginRemap();
    // Moves one arc from the current numbering to the next one, in place, and
    // records its donor for its source and its donor's age.
    virtual void RemapEntry(PDPairEntryPtr entry);
    // The next numbering becomes the current one.
    virtual void EndRemap();

    virtual void SetAltruisticEntries(std::shared_ptr<AltruisticEntryMap> entries) {
        altruisticEntries_ = std::move(entries);
    }
    virtual std::shared_ptr<AltruisticEntryMap> GetAltruisticEntries() const { return altruisticEntries_; }
    virtual void SetPatientDonors(std::shared_ptr<PatientDonorMap> donors) { patientDonors_ = std::move(donors); }
    virtual std::shared_ptr<PatientDonorMap> GetPatientDonors() const { return patientDonors_; }

    std::shared_ptr<DonorAgeMap> GetDonorAges() const { return donorAges_; }

private:
    // Numbers the ids not yet in the given mappers, files an altruistic arc
    // under its source and rewrites the arc to the mappers' indices.
    void MapEntry(const PDPairEntryPtr& entry, IdMapper& patients, IdMapper& donors, int source, int recipient,
                  int donor);
    void AddDonorForPatient(int patient, int donor);
    void EnsureMappers();

    std::shared_ptr<IdMapper> patientMapper_;
    std::shared_ptr<IdMapper> donorMapper_;
    std::shared_ptr<IdMapper> nextPatientMapper_;
    std::shared_ptr<IdMapper> nextDonorMapper_;
    std::shared_ptr<AltruisticEntryMap> altruisticEntries_;
    std::shared_ptr<PatientDonorMap> patientDonors_;
    std::shared_ptr<DonorAgeMap> donorAges_;
    int nextPatientIndex_ = 0;  // serves whichever mappers are being filled
    int nextDonorIndex_ = 0;
};

#endif
