/*
 * Represents one cycle or chain of patient–donor pairs. It holds the participant sequence, a donor
 * per patient, back arcs, per-arc weight parts, the cycle weight, the altruistic donor, and
 * embedded cycles grouped by size with counts. Alternatives built from one path with different
 * donors live in a shared AlternativeGroup: members reach it weakly, copies hold it strongly, and
 * GetAlternatives hands out aliasing pointers into it. Clone keeps embedded counts but drops
 * stored embedded cycles. MapIds builds a new entry with every id translated. Equals compares
 * weight, altruism, back arcs, donors, and participants up to rotation.
 */
#include "cycles/CycleEntry.h"

#include <ctemplate/template.h>

#include <algorithm>
#include <sstream>

#include "report/CycleEntryTemplateModel.h"
#include "frame/DisplayContext.h"
#include "input/IdMapper.h"
#include "input/IdMapperManager.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "frame/NumbersEqual.h"
#include "report/TemplateExpander.h"

namespace {

// The external id of an internal one, -1 when the mapper is missing or does
// not know it.
int32_t External(const std::shared_ptr<IdMapper>& mapper, int32_t internal) {
    return mapper ? mapper->GetExternal(internal) : -1;
}

}  // namespace

// The entries made together from one path with different donors.
struct AlternativeGroup {
    // Members are stored by value. Handles to them are aliasing shared_ptrs that keep the whole
    // group alive.
    std::vector<CycleEntry> entries;
};

// An entry's alternatives: its group, weakly for a member of the group (the
// group owns it) and strongly for a copy (which the group does not own),
// with its place in the group, and the entries added one by one.
struct CycleEntry::AlternativeLinks {
    std::weak_ptr<AlternativeGroup> group;
    std::shared_ptr<AlternativeGroup> heldGroup;
    int32_t index = -1;  // the place of this entry (or of the entry copied) in the group
    CycleList added;

    // A copy's strong hold wins. For a member the weak link gives null once no handle to the group
    // is left.
    std::shared_ptr<AlternativeGroup> Group() const { return heldGroup ? heldGroup : group.lock(); }
};

CycleEntry::CycleEntry() = default;
CycleEntry::~CycleEntry() = default;
CycleEntry::CycleEntry(CycleEntry&& other) noexcept = default;
CycleEntry& CycleEntry::operator=(CycleEntry&& other) noexcept = default;

// Every field is copied here except alternatives_, a unique_ptr, which ShareAlternatives
// duplicates and ties strongly to the group, since a copy lies outside the group's storage. The
// index is kept, so a copy's alternatives still leave out the entry it was copied from.
CycleEntry::CycleEntry(const CycleEntry& other)
    : participants_(other.participants_),
      donors_(other.donors_),
      backArcs_(other.backArcs_),
      weightParts_(other.weightParts_),
      weight_(other.weight_),
      altruisticDonor_(other.altruisticDonor_),
      id_(other.id_),
      embeddedTotal_(other.embeddedTotal_),
      altruistic_(other.altruistic_),
      countOnAdd_(other.countOnAdd_),
      repeated_(other.repeated_),
      embedded_(other.embedded_) {
    ShareAlternatives(other);
}

CycleEntry& CycleEntry::operator=(const CycleEntry& other) {
    if (this != &other) {
        // Copying first means a throwing copy leaves *this as it was.
        CycleEntry copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void CycleEntry::AddAlternative(std::shared_ptr<CycleEntry> entry) {
    // Links are created only when first needed, so entries without alternatives carry a null
    // pointer.
    if (!alternatives_) {
        alternatives_ = std::make_unique<AlternativeLinks>();
    }
    alternatives_->added.push_back(std::move(entry));
}

CycleList CycleEntry::GetAlternatives() const {
    CycleList alternatives;
    if (!alternatives_) {
        return alternatives;
    }
    if (auto group = alternatives_->Group()) {
        alternatives.reserve(group->entries.size() - 1 + alternatives_->added.size());
        for (std::size_t i = 0; i < group->entries.size(); ++i) {
            if (static_cast<int32_t>(i) != alternatives_->index) {
                // The aliasing constructor points at one vector element but shares ownership of
                // the whole group.
                alternatives.push_back(std::shared_ptr<CycleEntry>(group, &group->entries[i]));
            }
        }
    }
    alternatives.insert(alternatives.end(), alternatives_->added.begin(), alternatives_->added.end());
    return alternatives;
}

// Moves the entries into a new group, links each to it by its index and returns one handle per
// entry. If stop returns true before an entry, an empty list is returned. The group is then freed
// along with the handles made so far.
CycleList CycleEntry::MakeAlternatives(std::vector<CycleEntry> entries, const std::function<bool()>& stop) {
    auto group = std::make_shared<AlternativeGroup>();
    group->entries = std::move(entries);
    CycleList handles;
    handles.reserve(group->entries.size());
    for (std::size_t i = 0; i < group->entries.size(); ++i) {
        if (stop && stop()) {
            return CycleList();
        }
        CycleEntry& entry = group->entries[i];
        auto links = std::make_unique<AlternativeLinks>();
        // Alternatives already added to an entry move over to the new links, and the old links are
        // replaced.
        if (entry.alternatives_) {
            links->added = std::move(entry.alternatives_->added);
        }
        links->group = group;
        links->index = static_cast<int32_t>(i);
        entry.alternatives_ = std::move(links);
        handles.push_back(std::shared_ptr<CycleEntry>(group, &entry));
    }
    return handles;
}

void CycleEntry::AddPair(int32_t patient, int32_t donor) {
    // A patient already present has its donor overwritten by SetDonor.
    participants_.Add(patient);
    SetDonor(patient, donor);
}

bool CycleEntry::Contains(int32_t patient) const {
    for (int32_t id : participants_) {
        if (id == patient) {
            return true;
        }
    }
    return false;
}

int32_t CycleEntry::FindDonor(int32_t patient) const {
    for (const auto& pair : donors_) {
        if (pair.first == patient) {
            return pair.second;
        }
    }
    return -1;
}

// Unlike FindDonor, which answers -1, an unknown patient raises through KRAISE.
int32_t CycleEntry::GetDonorFor(int32_t patient) const {
    for (const auto& pair : donors_) {
        if (pair.first == patient) {
            return pair.second;
        }
    }
    KRAISE("Person " + std::to_string(patient) + " does not appear in this cycle so has no donor");
}

void CycleEntry::SetDonorMap(const std::unordered_map<int32_t, int32_t>& donors) {
    // All donors are replaced, in the unordered map's iteration order.
    donors_.assign(donors.begin(), donors.end());
}

void CycleEntry::SetDonor(int32_t patient, int32_t donor) {
    for (auto& pair : donors_) {
        if (pair.first == patient) {
            pair.second = donor;
            return;
        }
    }
    donors_.emplace_back(patient, donor);
}

// Counts distinct first ids among the back arcs. Arcs (1,2), (1,3) and (4,1) give 2.
int32_t CycleEntry::CountBackArcFirsts() const {
    int32_t distinct = 0;
    for (std::size_t i = 0; i < backArcs_.size(); ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j) {
            seen = backArcs_[j].first == backArcs_[i].first;
        }
        distinct += seen ? 0 : 1;
    }
    return distinct;
}

uint32_t CycleEntry::BackArcCount() const {
    const int32_t firsts = CountBackArcFirsts();
    // With no back arcs the embedded total stands in, so 3 counted embedded cycles give 3.
    return static_cast<uint32_t>(firsts != 0 ? firsts : embeddedTotal_);
}

bool CycleEntry::BackArcExists(int32_t a, int32_t b) const {
    for (const auto& arc : backArcs_) {
        // Direction is ignored here, unlike BackArcId, which tries the exact direction first.
        if ((arc.first == a && arc.second == b) || (arc.first == b && arc.second == a)) {
            return true;
        }
    }
    return false;
}

int32_t CycleEntry::BackArcId(int32_t a, int32_t b) const {
    for (const auto& arc : backArcs_) {
        if (arc.first == a && arc.second == b) {
            return arc.id;
        }
    }
    for (const auto& arc : backArcs_) {
        if (arc.first == b && arc.second == a) {
            return arc.id;
        }
    }
    return -1;
}

void CycleEntry::AddBackArc(int32_t a, int32_t b, int32_t id) {
    for (auto& arc : backArcs_) {
        // Only the exact direction matches. (b,a) is stored as a separate arc.
        if (arc.first == a && arc.second == b) {
            arc.id = id;
            return;
        }
    }
    backArcs_.push_back(BackArc{a, b, id});
}

void CycleEntry::AddBackArcs(const std::vector<BackArc>& arcs) {
    backArcs_.reserve(backArcs_.size() + arcs.size());
    for (const auto& arc : arcs) {
        AddBackArc(arc.first, arc.second, arc.id);
    }
}

void CycleEntry::AddEmbeddedCycles(const CycleList& cycles) {
    // Room for every new size, and for every new cycle of each size, at once.
    std::size_t newSizes = 0;
    for (std::size_t i = 0; i < cycles.size(); ++i) {
        const int32_t n = cycles[i]->Size();
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j) {
            seen = cycles[j]->Size() == n;
        }
        // A size counts as new only once, and only if embedded_ has no record for it yet.
        newSizes += !seen && FindEmbedded(n) == nullptr ? 1 : 0;
    }
    embedded_.reserve(embedded_.size() + newSizes);
    for (std::size_t i = 0; i < cycles.size(); ++i) {
        const int32_t n = cycles[i]->Size();
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j) {
            seen = cycles[j]->Size() == n;
        }
        if (seen) {
            continue;
        }
        std::size_t count = 0;
        for (const auto& cycle : cycles) {
            count += cycle->Size() == n ? 1 : 0;
        }
        // EmbeddedOfSize may insert into embedded_, but the reserve above keeps that from
        // reallocating.
        CycleList& stored = EmbeddedOfSize(n).cycles;
        stored.reserve(stored.size() + count);
    }
    // Each cycle goes through AddEmbeddedCycle, so the counting rule there applies.
    for (const auto& cycle : cycles) {
        AddEmbeddedCycle(cycle);
    }
}

// embedded_ stays sorted by size, which lower_bound relies on. A missing size is inserted in place
// with count 0 and no cycles. An insert can move later records, so references from earlier calls
// may no longer be valid.
CycleEntry::EmbeddedSize& CycleEntry::EmbeddedOfSize(int32_t n) {
    auto at = std::lower_bound(embedded_.begin(), embedded_.end(), n,
                               [](const EmbeddedSize& item, int32_t size) { return item.size < size; });
    if (at == embedded_.end() || at->size != n) {
        at = embedded_.insert(at, EmbeddedSize{n, 0, CycleList()});
    }
    return *at;
}

const CycleEntry::EmbeddedSize* CycleEntry::FindEmbedded(int32_t n) const {
    for (const auto& item : embedded_) {
        if (item.size == n) {
            return &item;
        }
    }
    return nullptr;
}

bool CycleEntry::HasStoredEmbedded() const {
    for (const auto& item : embedded_) {
        if (!item.cycles.empty()) {
            return true;
        }
    }
    return false;
}

void CycleEntry::AddEmbeddedCycle(std::shared_ptr<CycleEntry> entry) {
    const int32_t n = entry->Size();
    EmbeddedOfSize(n).cycles.push_back(std::move(entry));
    // Every count is at least 1, so no counts means a total of 0.
    if (embeddedTotal_ == 0) {
        // countOnAdd_ is set on the first add to an entry with no counts and then stays set, so
        // every later add counts too. An entry counted through CountEmbedded beforehand stores
        // cycles without counting them again.
        countOnAdd_ = true;
    }
    if (countOnAdd_) {
        CountEmbedded(n);
    }
}

bool CycleEntry::ContainsEmbeddedNWays(int32_t n) const {
    const EmbeddedSize* item = FindEmbedded(n);
    return item != nullptr && item->count != 0;
}

int32_t CycleEntry::EmbeddedNCount(int32_t n) const {
    const EmbeddedSize* item = FindEmbedded(n);
    return item != nullptr ? item->count : 0;
}

const CycleList& CycleEntry::GetEmbeddedNWays(int32_t n) const {
    const EmbeddedSize* item = FindEmbedded(n);
    // A size may be counted with no list stored, so a true ContainsEmbeddedNWays does not
    // guarantee this returns.
    if (item != nullptr && !item->cycles.empty()) {
        return item->cycles;
    }
    // Entries made one at a time (pricing, seeding) only count their
    // embedded cycles: a size can be counted without a list.
    throw KidneyException("No embedded cycles this size use CycleEntry::ContainsEmbeddedNWays to check before calling");
}

CycleEntry::EmbeddedLists CycleEntry::EmbeddedCycles() const {
    EmbeddedLists lists;
    for (const auto& item : embedded_) {
        if (!item.cycles.empty()) {
            lists.emplace_back(item.size, item.cycles);
        }
    }
    return lists;
}

// Sizes with count 0 are left out. A size with stored but uncounted cycles appears in
// EmbeddedCycles but not here.
CycleEntry::EmbeddedCounts CycleEntry::EmbeddedCountsBySize() const {
    EmbeddedCounts counts;
    for (const auto& item : embedded_) {
        if (item.count != 0) {
            counts.emplace_back(item.size, item.count);
        }
    }
    return counts;
}

void CycleEntry::CountEmbedded(int32_t n) {
    // Counts without storing. GetEmbeddedNWays then throws for this size, while EmbeddedNCount
    // reports it.
    ++EmbeddedOfSize(n).count;
    ++embeddedTotal_;
}

// Looks up by exact direction. A new record starts with every value 0 and no set bits. The
// returned reference points into weightParts_ and may be invalidated when a later call appends.
CycleEntry::WeightParts& CycleEntry::PartsFor(int32_t a, int32_t b) {
    for (auto& parts : weightParts_) {
        if (parts.giver == a && parts.receiver == b) {
            return parts;
        }
    }
    weightParts_.push_back(WeightParts{a, b, 0.0, 0.0, 0.0, 0, 0});
    return weightParts_.back();
}

const CycleEntry::WeightParts* CycleEntry::FindParts(int32_t a, int32_t b, uint8_t bit) const {
    for (const auto& parts : weightParts_) {
        if (parts.giver == a && parts.receiver == b && (parts.set & bit) != 0) {
            return &parts;
        }
    }
    return nullptr;
}

// Tries (a,b), then (b,a), each only where the requested bit is set, so a value stored for one
// direction serves both.
double CycleEntry::GetPart(int32_t a, int32_t b, uint8_t bit, const char* what) const {
    const WeightParts* parts = FindParts(a, b, bit);
    if (parts == nullptr) {
        parts = FindParts(b, a, bit);
    }
    if (parts == nullptr) {
        KRAISE(std::string(what) + std::to_string(a) + " and " + std::to_string(b));
    }
    // Any bit other than DIF and TB reads weightBetween.
    switch (bit) {
        case DIF:
            return parts->ageDifferencePoints;
        case TB:
            return parts->tieBreaker;
        default:
            return parts->weightBetween;
    }
}

void CycleEntry::SetAgeDifferencePoints(int32_t a, int32_t b, double value) {
    WeightParts& parts = PartsFor(a, b);
    parts.ageDifferencePoints = value;
    parts.set |= DIF;
}

double CycleEntry::GetAgeDifferencePoints(int32_t a, int32_t b) const {
    return GetPart(a, b, DIF, "Cannot find the donor to donor age difference points between patients ");
}

void CycleEntry::SetTieBreaker(int32_t a, int32_t b, double value) {
    WeightParts& parts = PartsFor(a, b);
    parts.tieBreaker = value;
    parts.set |= TB;
}

double CycleEntry::GetTieBreaker(int32_t a, int32_t b) const {
    return GetPart(a, b, TB, "Cannot find tie breaker between patients ");
}

void CycleEntry::SetWeightBetween(int32_t a, int32_t b, double value) {
    WeightParts& parts = PartsFor(a, b);
    parts.weightBetween = value;
    parts.set |= S;
}

double CycleEntry::GetWeightBetween(int32_t a, int32_t b) const {
    return GetPart(a, b, S, "Cannot find weight between patients ");
}

// repeat sets no bit. Setting 0 later leaves repeated_ true if an earlier call set it.
void CycleEntry::SetRepeat(int32_t giver, int32_t receiver, int32_t repeat) {
    PartsFor(giver, receiver).repeat = repeat;
    if (repeat != 0) {
        repeated_ = true;
    }
}

// A positive repeat on a record where the participant gives replaces its donor with −1 − repeat;
// repeat 2 gives −3. Such a value is below the −1 FindDonor returns for a missing donor, so
// repeated pairs form distinct keys.
int32_t CycleEntry::RepeatedKeyDonor(int32_t participant) const {
    for (const auto& parts : weightParts_) {
        if (parts.giver == participant && parts.repeat != 0) {
            return -1 - parts.repeat;
        }
    }
    return FindDonor(participant);
}

void CycleEntry::ShareAlternatives(const CycleEntry& other) {
    alternatives_.reset();
    if (other.alternatives_) {
        // The copied links keep index and added entries. The strong hold keeps the group alive
        // after the members' handles are gone.
        alternatives_ = std::make_unique<AlternativeLinks>(*other.alternatives_);
        alternatives_->heldGroup = other.alternatives_->Group();
    }
}

// Unlike the copy constructor, Clone copies neither id_ nor countOnAdd_, and it keeps only the
// non-zero embedded counts.
std::shared_ptr<CycleEntry> CycleEntry::Clone() const {
    auto copy = std::make_shared<CycleEntry>();
    copy->participants_.Assign(participants_);
    copy->weight_ = weight_;
    copy->donors_ = donors_;
    copy->backArcs_ = backArcs_;
    copy->altruistic_ = altruistic_;
    copy->altruisticDonor_ = altruisticDonor_;
    copy->weightParts_ = weightParts_;
    copy->repeated_ = repeated_;
    // The counts without the stored cycles.
    for (const auto& item : embedded_) {
        if (item.count != 0) {
            copy->embedded_.push_back(EmbeddedSize{item.size, item.count, CycleList()});
        }
    }
    copy->embeddedTotal_ = embeddedTotal_;
    copy->ShareAlternatives(*this);
    return copy;
}

// Checks run from cheap to costly: size, distinct back-arc firsts, weight within 1e-7, altruism,
// participant order, back arcs, then donors.
bool CycleEntry::Equals(const CycleEntry& other) const {
    const int32_t size = Size();
    if (size != other.Size()) {
        return false;
    }
    if (CountBackArcFirsts() != other.CountBackArcFirsts()) {
        return false;
    }
    if (!NumbersEqual(other.weight_, weight_, 1e-7)) {
        return false;
    }
    if (altruistic_ != other.altruistic_ || altruisticDonor_ != other.altruisticDonor_) {
        return false;
    }
    // Two-cycles match as sets, so [1,2] equals [2,1].
    if (size == 2) {
        for (int32_t id : other.participants_) {
            if (!Contains(id)) {
                return false;
            }
        }
    } else if (size > 0) {
        // This sequence must be a rotation of other's, in the same direction.
        auto theirs = other.participants_.begin();
        // [1,2,3] equals [2,3,1]: other is entered at 1, and the walk wraps to its start. [1,3,2]
        // fails at its second id.
        const int32_t first = participants_.Front();
        while (theirs != other.participants_.end() && *theirs != first) {
            ++theirs;
        }
        if (theirs == other.participants_.end()) {
            return false;
        }
        for (int32_t id : participants_) {
            if (theirs == other.participants_.end()) {
                theirs = other.participants_.begin();
            }
            if (*theirs != id) {
                return false;
            }
            ++theirs;
        }
    }
    // Only this entry's arcs are looked up in other, in either direction. The other way, only the
    // count of distinct firsts was compared.
    for (const auto& arc : backArcs_) {
        if (!other.BackArcExists(arc.first, arc.second)) {
            return false;
        }
    }
    for (int32_t id : participants_) {
        if (FindDonor(id) != other.FindDonor(id)) {
            return false;
        }
    }
    return true;
}

// Participant 4 with donor 9, then participant 7 with altruistic donor 12, give "[4(9),*12*]"; the
// altruistic pair's patient is not written. A participant without a donor raises through
// GetDonorFor.
std::string CycleEntry::ToText(const std::shared_ptr<IdMapperManager>& manager) const {
    std::shared_ptr<IdMapper> patients = manager ? manager->GetPatientMapper() : nullptr;
    std::shared_ptr<IdMapper> donors = manager ? manager->GetDonorMapper() : nullptr;
    // Without a mapping (or a mapper) the internal ids are written.
    auto patientId = [&](int32_t id) { return patients ? patients->GetExternal(id) : id; };
    auto donorId = [&](int32_t id) { return donors ? donors->GetExternal(id) : id; };
    std::ostringstream text;
    for (int32_t p : participants_) {
        const int32_t d = GetDonorFor(p);
        if (altruistic_ && d == altruisticDonor_) {
            text << "*" << donorId(altruisticDonor_) << "*,";
        } else {
            text << patientId(p) << "(" << donorId(d) << "),";
        }
    }
    std::string body = text.str();
    // Drops the trailing comma. An empty entry gives "[]".
    if (!body.empty()) {
        body.pop_back();
    }
    return "[" + body + "]";
}

std::shared_ptr<CycleEntry> CycleEntry::MapIds(const std::shared_ptr<IdMapperManager>& manager) const {
    std::shared_ptr<IdMapper> patients = manager ? manager->GetPatientMapper() : nullptr;
    std::shared_ptr<IdMapper> donors = manager ? manager->GetDonorMapper() : nullptr;
    // Unlike ToText, a missing mapper or an unknown id yields −1 here, with a warning for each
    // participant and donor.
    auto mapped = std::make_shared<CycleEntry>();
    mapped->weight_ = weight_;
    mapped->altruistic_ = altruistic_;
    mapped->id_ = id_;
    mapped->ShareAlternatives(*this);
    mapped->altruisticDonor_ = External(donors, altruisticDonor_);
    for (int32_t p : participants_) {
        const int32_t q = External(patients, p);
        mapped->participants_.Add(q);
        if (q == -1) {
            KLOG(WARNING) << "Unable to map patient with id " << p;
        }
        const int32_t donor = GetDonorFor(p);
        const int32_t external = External(donors, donor);
        mapped->SetDonor(q, external);
        if (external == -1) {
            KLOG(WARNING) << "Unable to map donor with id " << donor;
        }
    }
    for (const auto& arc : backArcs_) {
        mapped->AddBackArc(External(patients, arc.first), External(patients, arc.second), arc.id);
    }
    // Weight parts are moved to the mapped ids. Only values whose bit is set are copied; repeat
    // always is.
    for (const auto& parts : weightParts_) {
        WeightParts& target = mapped->PartsFor(External(patients, parts.giver), External(patients, parts.receiver));
        if (parts.set & DIF) {
            target.ageDifferencePoints = parts.ageDifferencePoints;
        }
        if (parts.set & TB) {
            target.tieBreaker = parts.tieBreaker;
        }
        if (parts.set & S) {
            target.weightBetween = parts.weightBetween;
        }
        target.set |= parts.set;
        target.repeat = parts.repeat;
    }
    mapped->repeated_ = repeated_;
    // Counts without stored lists pass over unchanged. Otherwise the stored cycles are re-added
    // below as the same pointers, unmapped. Because the new entry starts at total 0, its counts
    // then equal the numbers of stored cycles.
    if (embeddedTotal_ != 0 && !HasStoredEmbedded()) {
        mapped->embedded_ = embedded_;
        mapped->embeddedTotal_ = embeddedTotal_;
    }
    for (const auto& item : embedded_) {
        for (const auto& cycle : item.cycles) {
            mapped->AddEmbeddedCycle(cycle);
        }
    }
    return mapped;
}

std::string CycleEntry::FillTemplate(std::shared_ptr<DisplayContext> displayContext) const {
    ctemplate::TemplateDictionary dictionary("cycle entry");
    CycleEntryTemplateModel(displayContext).Fill(*this, &dictionary);
    // displayFormat 1 picks the basic template; any other value picks the full one.
    const std::string path = displayContext->displayFormat == 1 ? displayContext->BasicCycleInfoTemplate()
                                                                : displayContext->FullCycleInfoTemplate();
    std::string text;
    TemplateExpander::Expand(path, dictionary, text);
    return text;
}
