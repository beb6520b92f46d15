#ifndef KIDNEY_DONOR_ROWS_H
#define KIDNEY_DONOR_ROWS_H

#include <cstdint>
#include <memory>
#include <vector>

#include "cycles/CycleList.h"

class AllCyclesList;
class CycleEntry;
class IdMapperManager;

// A donor gives one kidney.  A donor named for several patients could
// otherwise give in two chosen exchanges (each on behalf of another of
// its patients), so every model that chooses exchanges gets one row per
// such donor: the chosen exchanges in which that donor gives hold at most
// one.
//
// A donor gives in an exchange when it gives on behalf of one of the
// exchange's participants; in a chain that includes the last pair's donor,
// whose kidney goes to the waiting list (the transplant back into the
// altruistic donor's node).
//
// The rows are numbered from 0 in ascending internal donor index.  A pool in
// which every donor is named for one patient has no rows, and then every
// question below answers at once.  Donor -1 (an input without donor ids)
// never has a row.
class DonorRows {
public:
    // No rows.
    DonorRows() = default;
    // The donors named for more than one patient among the manager's patient
    // donors (internal indices); no rows without a manager.
    explicit DonorRows(const std::shared_ptr<IdMapperManager>& manager);
    virtual ~DonorRows() = default;

    int32_t Count() const { return static_cast<int32_t>(donorOfRow_.size()); }
    bool Empty() const { return donorOfRow_.empty(); }
    // The internal donor index of a row.
    int32_t DonorOfRow(int32_t row) const { return donorOfRow_[static_cast<std::size_t>(row)]; }
    // The row of an internal donor index, -1 for a donor without one.
    int32_t RowOfDonor(int32_t donor) const {
        return donor >= 0 && static_cast<std::size_t>(donor) < rowOfDonor_.size()
                   ? rowOfDonor_[static_cast<std::size_t>(donor)]
                   : -1;
    }

    // Appends the rows in which the entry has coefficient 1, ascending.  An
    // entry whose donor gives twice (the enumeration makes none) lists that
    // row twice.
    void RowsOf(const CycleEntry& entry, std::vector<int32_t>& rows) const;
    std::vector<int32_t> RowsOf(const CycleEntry& entry) const;
    // The sum of the given row values (duals, by row) over the rows of the
    // entry: what a column's reduced cost loses to these rows.
    double Sum(const CycleEntry& entry, const double* rowValues) const;
    // Every row's columns, ascending, for the columns of all cycles in
    // AllCyclesList::GetCycle order.
    std::vector<std::vector<int32_t>> ColumnsOfRows(const AllCyclesList& all) const;
    // Whether some donor of a row gives more than once in the entries.
    bool UsesDonorTwice(const CycleList& entries) const;

private:
    std::vector<int32_t> donorOfRow_;
    std::vector<int32_t> rowOfDonor_;  // by internal donor index, -1: no row
};

#endif
