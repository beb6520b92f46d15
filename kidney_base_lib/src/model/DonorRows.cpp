/*
 * Gives a row to each donor index that appears in the donor lists of two or more patients, and
 * answers questions about cycle entries in terms of those rows. The constructor counts donors over
 * the patient-donor map and numbers the shared ones in ascending index order. It keeps both
 * directions: rowOfDonor_ holds -1 where a donor has no row, and donorOfRow_ maps rows back to
 * donors. RowsOf, Sum, ColumnsOfRows and UsesDonorTwice each map a participant of an entry to its
 * donor and then to a row, skipping donors with no row. With no shared donor, each of them returns
 * at once.
 */
#include "model/DonorRows.h"

#include <algorithm>
#include <map>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/EntrySet.h"
#include "input/IdMapperManager.h"

DonorRows::DonorRows(const std::shared_ptr<IdMapperManager>& manager) {
    const auto patientDonors = manager ? manager->GetPatientDonors() : nullptr;
    if (!patientDonors) {
        return;
    }
    // Counts how many patient lists name each donor index, skipping negative values; for example,
    // donor 4 listed under patients 1 and 7 gets a count of 2.
    std::map<int32_t, int32_t> patientsOfDonor;  // ascending donor index
    for (const auto& patient : *patientDonors) {
        for (int donor : patient.second) {
            if (donor >= 0) ++patientsOfDonor[donor];
        }
    }
    for (const auto& donor : patientsOfDonor) {
        // Only donors counted at least twice get a row. The map is ordered, so rows follow
        // ascending donor index, and the row stored is Count() as read before donorOfRow_ grows.
        if (donor.second < 2) continue;
        // rowOfDonor_ grows to reach the donor index and pads the new slots with -1; for example,
        // donor 9 makes it size 10.
        if (static_cast<std::size_t>(donor.first) >= rowOfDonor_.size()) {
            rowOfDonor_.resize(static_cast<std::size_t>(donor.first) + 1, -1);
        }
        rowOfDonor_[static_cast<std::size_t>(donor.first)] = Count();
        donorOfRow_.push_back(donor.first);
    }
}

void DonorRows::RowsOf(const CycleEntry& entry, std::vector<int32_t>& rows) const {
    if (Empty()) {
        return;
    }
    // Appends to rows instead of replacing them, and sorts only the tail added from first onward.
    // Callers can therefore clear and reuse one buffer.
    const std::size_t first = rows.size();
    const EntrySet& participants = entry.Participants();
    for (auto it = participants.Begin(); it != participants.End(); it.Next()) {
        const int32_t row = RowOfDonor(entry.FindDonor(*it));
        if (row >= 0) rows.push_back(row);
    }
    std::sort(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end());
}

std::vector<int32_t> DonorRows::RowsOf(const CycleEntry& entry) const {
    std::vector<int32_t> rows;
    RowsOf(entry, rows);
    return rows;
}

// rowValues must hold a value for every row. Participants whose donor has no row add nothing to
// the sum.
double DonorRows::Sum(const CycleEntry& entry, const double* rowValues) const {
    double sum = 0.0;
    if (Empty()) {
        return sum;
    }
    const EntrySet& participants = entry.Participants();
    for (auto it = participants.Begin(); it != participants.End(); it.Next()) {
        const int32_t row = RowOfDonor(entry.FindDonor(*it));
        if (row >= 0) sum += rowValues[row];
    }
    return sum;
}

// Returns, for each row, the columns whose entry uses that row's donor. Columns are numbered in
// the iteration order of CyclesBySize, and numbering stops at TotalNumberOfCycles.
std::vector<std::vector<int32_t>> DonorRows::ColumnsOfRows(const AllCyclesList& all) const {
    std::vector<std::vector<int32_t>> columns(donorOfRow_.size());
    if (Empty()) {
        return columns;
    }
    std::vector<int32_t> rows;
    int32_t column = 0;
    const int32_t total = all.TotalNumberOfCycles();
    for (const auto& bySize : all.CyclesBySize()) {
        for (const auto& entry : *bySize.second) {
            // break leaves only the inner loop; each later size group stops at this same test as
            // soon as column has reached total.
            if (column >= total) break;
            rows.clear();
            RowsOf(*entry, rows);
            for (int32_t row : rows) columns[static_cast<std::size_t>(row)].push_back(column);
            ++column;
        }
    }
    return columns;
}

// True when a shared donor's row is met twice across the listed entries; gives marks the rows
// already taken.
bool DonorRows::UsesDonorTwice(const CycleList& entries) const {
    if (Empty()) {
        return false;
    }
    std::vector<char> gives(donorOfRow_.size(), 0);
    std::vector<int32_t> rows;
    for (const auto& entry : entries) {
        rows.clear();
        RowsOf(*entry, rows);
        for (int32_t row : rows) {
            if (gives[static_cast<std::size_t>(row)]) return true;
            gives[static_cast<std::size_t>(row)] = 1;
        }
    }
    return false;
}
