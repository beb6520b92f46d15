#ifndef KIDNEY_CYCLE_HOLDER_H
#define KIDNEY_CYCLE_HOLDER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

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
    std::size_t Count() const { return entries_.size(); }

private:
    using Key = boost::container::small_vector<int32_t, 6>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    std::unordered_map<Key, std::shared_ptr<CycleEntry>, KeyHash> entries_;
};

#endif
