#ifndef KIDNEY_CYCLE_HOLDER_H
#define KIDNEY_CYCLE_HOLDER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <boost/container/small_vector.hpp>

class CycleEntry;
class EntrySet;

// The entries of one enumeration filed by their participant sequence (their
// EntrySet order: rotated to start at the smallest id, in path order), so
// that the smaller cycles among a larger entry's participants are found by
// looking their sequences up.  Lookups are exact: a rotation of a stored
// sequence, or a prefix of one, finds nothing.  Of two entries over one
// sequence the holder keeps the heavier; on equal weight the later one.
class CycleHolder {
public:
    CycleHolder() = default;
    virtual ~CycleHolder() = default;
    CycleHolder(const CycleHolder&) = delete;
    CycleHolder& operator=(const CycleHolder&) = delete;

    virtual void Add(std::shared_ptr<CycleEntry> entry);
    // The entry's Id, or -1 when nothing is filed under the sequence.
    virtual int32_t FindId(const EntrySet& sequence) const;
    // The entry filed under exactly this sequence, or an empty pointer.
    virtual std::shared_ptr<CycleEntry> Find(const EntrySet& sequence) const;

    // The same lookup for a sequence already in stored order.
    std::shared_ptr<CycleEntry> Find(const int32_t* ids, std::size_t count) const;
    // The same again without copying the pointer: the held pointer, or
    // nullptr.  Valid until the next Add.
    const std::shared_ptr<CycleEntry>* FindHeld(const int32_t* ids, std::size_t count) const;

private:
    // Two-participant sequences, by far the most looked up, live in an open
    // addressing table keyed by the packed pair; longer ones in a hash map.
    struct PairSlot {
        uint64_t key;
        int32_t entry;  // index into pairEntries_, -1 for a free slot
    };
    static uint64_t PairKey(int32_t first, int32_t second) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(first)) << 32) | static_cast<uint32_t>(second);
    }
    std::size_t PairSlotOf(uint64_t key) const;
    void GrowPairs();
    void Keep(std::shared_ptr<CycleEntry>& held, std::shared_ptr<CycleEntry> entry);

    std::vector<PairSlot> pairSlots_;
    std::vector<std::shared_ptr<CycleEntry>> pairEntries_;

    using Key = boost::container::small_vector<int32_t, 6>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    std::unordered_map<Key, std::shared_ptr<CycleEntry>, KeyHash> entries_;
};

#endif
