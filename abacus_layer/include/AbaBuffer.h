#ifndef ABA_BUFFER_H
#define ABA_BUFFER_H

#include <memory>
#include <utility>
#include <vector>

// The items a caller hands to the framework (variables, rows): push() takes
// ownership; the framework takes the items out with release().  The size
// given at construction is the room the caller was offered, a hint only: the
// buffer grows when more are pushed.
template <class T>
class AbaBuffer {
public:
    explicit AbaBuffer(int room = 0) : room_(room < 0 ? 0 : room) { items_.reserve(static_cast<std::size_t>(room_)); }

    // The item is the buffer's from the call on: when the buffer cannot grow
    // to hold it, it is deleted.
    void push(T* item) {
        std::unique_ptr<T> owned(item);
        items_.push_back(std::move(owned));
    }
    int number() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    int room() const { return room_; }
    T* operator[](int i) const { return items_[static_cast<std::size_t>(i)].get(); }

    std::vector<std::unique_ptr<T>> release() { return std::exchange(items_, {}); }

private:
    int room_;
    std::vector<std::unique_ptr<T>> items_;
};

#endif
