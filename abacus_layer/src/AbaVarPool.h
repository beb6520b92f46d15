#ifndef ABA_VAR_POOL_H
#define ABA_VAR_POOL_H

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "AbaVariable.h"

// The non-zeros of one column over the master's rows (ascending row index).
struct AbaColumn {
    std::vector<int> index;
    std::vector<double> value;
};

// The one variable pool of a search tree: every distinct column once, with
// its non-zeros and its column in the linear programme (-1 while it has none).
// Two variables are the same column when objective, bounds, type and
// non-zeros are equal.
class AbaVarPool {
public:
    // Adds var unless the same column is already held; then var is dropped.
    // Answers the pool index and whether var was new.
    std::pair<int, bool> insert(std::unique_ptr<AbaVariable> var, AbaColumn column);
    // Pool index of the same column as var with these non-zeros, or -1.
    int find(const AbaVariable& var, const AbaColumn& column) const;
    // Pool index of a variable the pool owns, or -1.
    int indexOf(const AbaVariable* var) const;

    int number() const { return static_cast<int>(entries_.size()); }
    AbaVariable* variable(int i) const { return entries_[static_cast<std::size_t>(i)].var.get(); }
    const AbaColumn& column(int i) const { return entries_[static_cast<std::size_t>(i)].column; }
    int lpIndex(int i) const { return entries_[static_cast<std::size_t>(i)].lpIndex; }
    void setLpIndex(int i, int lp) { entries_[static_cast<std::size_t>(i)].lpIndex = lp; }

private:
    struct Entry {
        std::unique_ptr<AbaVariable> var;
        AbaColumn column;
        int lpIndex = -1;
    };
    static std::size_t hash(const AbaVariable& var, const AbaColumn& column);
    static bool same(const AbaVariable& a, const AbaColumn& ca, const AbaVariable& b, const AbaColumn& cb);

    std::vector<Entry> entries_;
    std::unordered_multimap<std::size_t, int> byHash_;
    std::unordered_map<const AbaVariable*, int> byAddress_;
};

#endif
