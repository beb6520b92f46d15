#ifndef KIDNEY_COLUMN_VALUE_TABLE_H
#define KIDNEY_COLUMN_VALUE_TABLE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class CycleEntry;

// The script values of the columns one master meets, a fixed number of
// values per column (the objective's coefficient, then one per earlier
// criterion's row), filed by the column's identity (ColumnKey: participants
// in stored order, each with its key donor, so a repeated match is a column
// of its own).  Pricing offers millions of
// entries, each asked for all its values in turn: the table finds a column
// without allocating, the values of the entry asked last without a second
// search, and keeps every key in one flat array.  A value is unknown (NaN)
// until it is stored; the solvers refuse NaN, so no script value is lost.
//
// The table files at most a given number of columns, so that its memory
// stays bounded (4 bytes per participant and donor of the longest key, 8
// per value and about 16 of index for each column); a column
// met once it is full is not filed, its values are kept only while it is
// the entry asked last.  A complete pricing search meets millions of
// columns, and the next search at the node meets mostly the same ones
// again: the columns filed first keep answering, where starting the table
// again would leave none.
class ColumnValueTable {
public:
    static constexpr std::size_t kDefaultMaxColumns = 12000000;

    explicit ColumnValueTable(int valuesPerColumn, std::size_t maxColumns = kDefaultMaxColumns);

    // The column of the entry, filed with every value unknown when it is
    // new (when the table is full: a scratch column, cleared for each new
    // entry).  The number holds until the next call.
    std::size_t Column(const std::shared_ptr<CycleEntry>& entry);
    // The values of the filed column whose key is laid out as participant,
    // donor, participant, donor, ... (size participants, in stored order),
    // without filing anything; null when it is not filed.
    const double* Find(const int32_t* pairs, std::size_t size) const;
    double& Value(std::size_t column, int k) {
        return values_[column * static_cast<std::size_t>(valuesPerColumn_) + static_cast<std::size_t>(k)];
    }
    static bool Known(double value) { return value == value; }
    static double Unknown() { return std::numeric_limits<double>::quiet_NaN(); }

    int ValuesPerColumn() const { return valuesPerColumn_; }
    // Filed column c (c < Columns()): its key (size, then participant,
    // donor, ...) and its values.
    const int32_t* Key(std::size_t column) const { return keys_.data() + column * stride_; }
    const double* ValuesOf(std::size_t column) const {
        return values_.data() + column * static_cast<std::size_t>(valuesPerColumn_);
    }
    // The same columns with from.size() values each: value k is the old
    // value from[k], unknown where from[k] is -1.
    void Rearrange(const std::vector<int>& from);
    // The columns filed.
    std::size_t Columns() const { return columns_; }
    // Whether holds(pairs, size) is true of every filed key.  Only the keys
    // filed since the last call are asked, and a key it was false of stays
    // the answer: the predicate must not change over the table's life (the
    // keys and their order do not, from one criterion's model to the next).
    bool EveryKey(const std::function<bool(const int32_t* pairs, std::size_t size)>& holds);

private:
    static constexpr uint32_t kEmpty = std::numeric_limits<uint32_t>::max();
    struct Slot {
        uint32_t column;
        uint32_t tag;  // the high half of the hash
    };

    // The column of the key (kEmpty when not filed).
    uint32_t Locate(const int32_t* pairs, std::size_t size, std::size_t hash) const;
    std::size_t Insert(const int32_t* pairs, std::size_t size, std::size_t hash);
    void Grow();
    // Room for keys of size participants: every key moves to the longer stride.
    void Widen(std::size_t size);

    int valuesPerColumn_;
    std::size_t maxColumns_;
    std::size_t columns_ = 0;
    std::vector<Slot> slots_;  // open addressing, a power of 2 long
    // Per column, stride_ values: its size, then participant, donor, ...
    // A lookup reads a slot, the column's key and its values: three places.
    std::size_t stride_ = 1;
    std::vector<int32_t> keys_;
    std::vector<double> values_;        // per column valuesPerColumn_ values, then the scratch column's
    std::vector<int32_t> pairs_;        // scratch of Column
    std::shared_ptr<CycleEntry> last_;  // the entry asked last (kept alive, so its address is its own)
    std::size_t lastColumn_ = 0;
    std::size_t keysAsked_ = 0;  // EveryKey's: the keys asked so far
    bool keyFailed_ = false;     // and one of them failed
};

#endif
