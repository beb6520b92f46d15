#ifndef KIDNEY_ALL_CYCLES_LIST_H
#define KIDNEY_ALL_CYCLES_LIST_H

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

#include "cycles/CycleList.h"

class DisplayContext;

// All cycles and chains of a run grouped by size (ascending), each size in
// the order its entries were added.  Filled by one enumeration, which then
// numbers the entries 1, 2, ... in GetCycle order; read-only afterwards.
// GetCycle order is also the column order of every model.
class AllCyclesList {
public:
    AllCyclesList() = default;
    virtual ~AllCyclesList() = default;
    AllCyclesList(const AllCyclesList&) = delete;
    AllCyclesList& operator=(const AllCyclesList&) = delete;

    virtual void AddCycles(const CycleList& list);
    // Files one entry under its size; adding an entry twice files it twice.
    virtual void AddCycle(std::shared_ptr<CycleEntry> entry);
    // The list of size n, or an empty pointer.
    virtual std::shared_ptr<CycleList> FindNCycles(int32_t n) const;
    // The list of size n; raises when there is none (check WhatCycles first).
    virtual CycleList& GetNCyclesAsRef(int32_t n) const;
    // The i-th entry over the sizes in ascending order, or an empty pointer
    // when i is negative or past the last entry.  Walks the sizes from the
    // smallest: cost grows with the number of sizes, not of entries.
    virtual std::shared_ptr<CycleEntry> GetCycle(int32_t i) const;
    virtual const std::unordered_set<int32_t>& WhatCycles() const { return sizes_; }
    virtual bool ContainsCycleSize(int32_t n) const { return sizes_.count(n) != 0; }
    virtual void SetTotalNumberOfCycles(int32_t n) {
        total_ = n;
        ++revision_;
    }
    virtual int32_t TotalNumberOfCycles() const { return total_; }
    // Whether an entry equal to the given one (its back arcs tested against
    // the listed entry) is among the first TotalNumberOfCycles entries.
    // Linear in the number of entries.
    virtual bool ContainsCycle(const CycleEntry& entry) const;
    virtual std::shared_ptr<CycleEntry> FindCycle(const CycleEntry& entry) const;
    // The list rendered by itself, in a dictionary named "cycles", with the
    // template "all_cycles".
    virtual std::string FillTemplate(std::shared_ptr<DisplayContext> displayContext) const;
    virtual const std::set<int32_t>& Participants() const { return allParticipants_; }
    virtual int32_t NumberOfParticipants() const { return static_cast<int32_t>(allParticipants_.size()); }

    // Grows with every AddCycle and SetTotalNumberOfCycles: what is known
    // about the columns of this list holds while it is unchanged.
    uint64_t Revision() const { return revision_; }

    // Gives back the room the lists grew into beyond their entries; for the
    // end of an enumeration, when no more entries come.
    void ShrinkToFit();
    // The sizes with their lists, ascending.
    const std::map<int32_t, std::shared_ptr<CycleList>>& CyclesBySize() const { return cyclesBySize_; }

private:
    void AddParticipant(int32_t id);

    std::map<int32_t, std::shared_ptr<CycleList>> cyclesBySize_;
    std::unordered_set<int32_t> sizes_;
    int32_t total_ = 0;
    uint64_t revision_ = 0;
    std::set<int32_t> allParticipants_;
    // Participants already in allParticipants_, for the dense ids of the
    // enumeration: saves an ordered-set probe per participant per entry.
    std::vector<bool> seen_;
};

#endif
