#include "cycles/EntrySet.h"

const int32_t& EntrySetIterator::operator*() const { return set_->items_[static_cast<std::size_t>(item_)].id; }

void EntrySetIterator::Next() {
    if (item_ >= 0) {
        item_ = set_->items_[static_cast<std::size_t>(item_)].next;
    }
}

EntrySetIterator EntrySetIterator::PostIncrement() {
    EntrySetIterator before = *this;
    Next();
    return before;
}

EntrySet::EntrySet(const std::vector<int32_t>& ids) {
    for (int32_t id : ids) {
        Add(id);
    }
}

EntrySet::EntrySet(const EntrySet& other) {
    for (int32_t id : other) {
        Add(id);
    }
}

EntrySet& EntrySet::Assign(const EntrySet& other) {
    if (&other == this) {
        return *this;
    }
    Clear();
    for (int32_t id : other) {
        Add(id);
    }
    return *this;
}

// The item added first is items_.front() and the item added last is
// items_.back(); head_ and tail_ are the first and last items of the list.
void EntrySet::Add(int32_t id) {
    const auto index = static_cast<int32_t>(items_.size());
    items_.push_back(Item{id, -1});
    if (index == 0) {
        head_ = tail_ = 0;
        return;
    }
    Item& added = items_.back();
    const auto lastAdded = static_cast<std::size_t>(index - 1);
    const auto head = static_cast<std::size_t>(head_);
    if (id >= items_[head].id) {
        // Goes right after the item added before it.
        added.next = items_[lastAdded].next;
        items_[lastAdded].next = index;
        if (items_[head].id == items_.front().id) {
            tail_ = index;
        }
    } else {
        // A new smallest id: it heads the list, followed by the path from its
        // start; the part that headed the list before now follows the old tail.
        added.next = 0;
        if (items_[static_cast<std::size_t>(tail_)].id != items_[lastAdded].id) {
            items_[static_cast<std::size_t>(tail_)].next = head_;
        }
        items_[lastAdded].next = -1;
        tail_ = static_cast<int32_t>(lastAdded);
        head_ = index;
    }
}

void EntrySet::Clear() {
    items_.clear();
    head_ = tail_ = -1;
}

void EntrySet::ToList(std::vector<int32_t>& list) const {
    for (int32_t id : *this) {
        list.push_back(id);
    }
}

bool EntrySet::SameSequence(const EntrySet& other) const {
    if (items_.size() != other.items_.size()) {
        return false;
    }
    auto mine = begin();
    auto theirs = other.begin();
    for (; mine != end() && theirs != other.end(); ++mine, ++theirs) {
        if (*mine != *theirs) {
            return false;
        }
    }
    return mine == end() && theirs == other.end();
}

EntrySetIterator EntrySetBegin(const EntrySet& set) { return set.Begin(); }
EntrySetIterator EntrySetEnd(const EntrySet& set) { return set.End(); }
