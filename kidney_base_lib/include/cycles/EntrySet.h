#ifndef KIDNEY_ENTRY_SET_H
#define KIDNEY_ENTRY_SET_H

#include <cstdint>
#include <iterator>
#include <vector>

#include <boost/container/small_vector.hpp>

class EntrySet;

// Forward iterator over an EntrySet: dereferencing gives a participant id.
// It points into the set, so it is valid only while the set lives and is
// not changed.
class EntrySetIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const int32_t*;
    using reference = const int32_t&;

    EntrySetIterator() = default;
    EntrySetIterator(const EntrySet* set, int32_t item) : set_(set), item_(item) {}

    const int32_t& operator*() const;
    EntrySetIterator& operator++() {
        Next();
        return *this;
    }
    EntrySetIterator operator++(int) { return PostIncrement(); }
    bool operator==(const EntrySetIterator& other) const {
        return item_ == other.item_ && (item_ < 0 || set_ == other.set_);
    }
    bool operator!=(const EntrySetIterator& other) const { return !(*this == other); }

    // Advances in place.
    void Next();
    // A copy taken before advancing.
    EntrySetIterator PostIncrement();

private:
    const EntrySet* set_ = nullptr;
    int32_t item_ = -1;  // -1: the end
};

// The participants of one cycle or chain, kept as a singly linked list that
// is always the path added so far rotated to begin at its smallest id, so two
// entries over the same directed cycle list their participants identically
// whichever participant their paths started at.  Adding 5, 3, 8 gives 3, 8, 5;
// adding 9, 1, 6, 0 gives 0, 9, 1, 6.
//
// The items live in one small array in the order they were added (the first
// is the item added first, the last the item added last), linked by index,
// so an entry of a few participants needs no allocation of its own.
class EntrySet {
public:
    EntrySet() = default;
    explicit EntrySet(const std::vector<int32_t>& ids);
    // A fresh set with the ids of other re-added in order.
    EntrySet(const EntrySet& other);
    EntrySet& operator=(const EntrySet& other) { return Assign(other); }
    virtual ~EntrySet() = default;

    // Clear, then Add of each id of other in order; nothing when other is this.
    virtual EntrySet& Assign(const EntrySet& other);
    virtual void Add(int32_t id);
    virtual int32_t Size() const { return static_cast<int32_t>(items_.size()); }
    virtual bool Empty() const { return items_.empty(); }
    virtual void Clear();
    virtual EntrySetIterator Begin() const { return EntrySetIterator(this, head_); }
    virtual EntrySetIterator End() const { return EntrySetIterator(this, -1); }
    // Appends the ids in order.
    virtual void ToList(std::vector<int32_t>& list) const;

    EntrySetIterator begin() const { return Begin(); }
    EntrySetIterator end() const { return End(); }
    // The first id (the smallest of a path of distinct ids); the set must not be empty.
    int32_t Front() const { return items_[static_cast<std::size_t>(head_)].id; }
    bool SameSequence(const EntrySet& other) const;

private:
    friend class EntrySetIterator;
    struct Item {
        int32_t id;
        int32_t next;  // index of the following item, -1 for the last
    };
    boost::container::small_vector<Item, 4> items_;  // room for a chain of three
    int32_t head_ = -1;
    int32_t tail_ = -1;
};

EntrySetIterator EntrySetBegin(const EntrySet& set);
EntrySetIterator EntrySetEnd(const EntrySet& set);

#endif
