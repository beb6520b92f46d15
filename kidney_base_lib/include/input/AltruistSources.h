#ifndef KIDNEY_ALTRUIST_SOURCES_H
#define KIDNEY_ALTRUIST_SOURCES_H

#include <unordered_map>

class IdMapperManager;

// The patient ids of one XML or JSON parse that stand for altruistic donors,
// and the checks that keep every person on a node of their own.
//
// An altruistic donor without sources gets a synthetic patient id:
// 2147483647 for the first such donor, counting down; a donor id met again
// keeps its id.  Because -1 means "none" and a synthetic id stands for one
// donor only, the parse rejects (KidneyException naming the donor):
//  - a negative donor, source or recipient id;
//  - a real patient id equal to a synthetic id, whichever comes first;
//  - two altruistic donors naming the same patient as their source;
//  - an altruistic donor naming as its source a patient of a paired donor
//    (whose donor would then give on the altruistic donor's node).
class AltruistSources {
public:
    static const int kFirstSyntheticId = 2147483647;

    // Forgets every id given; the next one is kFirstSyntheticId.
    void Reset();
    // The donor's synthetic id; a new one must not be a patient the manager
    // already knows.
    int SyntheticSource(int donorId, const IdMapperManager& manager);
    // A real patient id read for the donor; role is "source" or "recipient".
    void CheckPatient(int patientId, int donorId, const char* role) const;
    // The patient an altruistic donor names as its source.
    void ClaimNode(int patientId, int donorId);
    // A patient a paired donor names as its source.
    void ClaimPairedPatient(int patientId, int donorId);
    static void CheckDonor(int donorId);

private:
    int nextAltruistSource_ = kFirstSyntheticId;
    std::unordered_map<int, int> altruistSources_;  // donor id -> synthetic id
    std::unordered_map<int, int> syntheticOwners_;  // synthetic id -> donor id
    std::unordered_map<int, int> namedNodes_;       // named source -> altruistic donor id
    std::unordered_map<int, int> pairedPatients_;   // paired donor's source -> the first such donor
};

#endif
