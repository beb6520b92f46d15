#ifndef KIDNEY_CYCLE_LIST_H
#define KIDNEY_CYCLE_LIST_H

#include <memory>
#include <vector>

class CycleEntry;

// The ordered list of shared cycle entries that every algorithm returns as
// its result, in the order the producing algorithm appended them.  Held by
// shared pointer wherever it outlives a call; not changed once handed out.
class CycleList : public std::vector<std::shared_ptr<CycleEntry>> {
public:
    using std::vector<std::shared_ptr<CycleEntry>>::vector;
};

#endif
