#ifndef KIDNEY_SCRIPT_LIMIT_H
#define KIDNEY_SCRIPT_LIMIT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

class ColumnValueTable;
class CycleEntry;
class ProblemInfo;

// The limit of one script value of the columns (a criterion's objective or
// an earlier criterion's row), as pricing prunes by it: above every
// column's value.  A script's limit is only its author's claim, so every
// value met is held against it.  Once a value above it is met the limit is
// no bound: it is recorded so for the run, and from then on answers
// infinity, which prunes nothing.  A value met above a limit pricing has
// already pruned by raises LimitBreach: what was proved with it is void.
class ScriptLimit {
public:
    // criterion and script name it in messages; key identifies its values
    // for the run (the same for a criterion's objective and its row);
    // broken: the keys of the limits found to be no bound, shared by the
    // run (none: kept here only).
    ScriptLimit(std::string criterion, std::string script, uint64_t key, std::shared_ptr<std::set<uint64_t>> broken);

    // The limit to prune by: the script's (asked once through ask) until it
    // is found to be no bound.  When first asked, the values already in
    // value slot `slot` of the table are held against it.
    double Of(const ProblemInfo& info, const std::function<double(const ProblemInfo&)>& ask,
              const ColumnValueTable& table, int slot);
    // Holds a value just computed for the entry against the limit in force.
    void Check(double value, const CycleEntry& entry);
    bool Broken() const;

    // Whether value lies above the limit, beyond round-off.
    static bool Exceeds(double value, double limit);

private:
    std::string Describe(double value, const std::string& column) const;
    void MarkBroken();

    std::string criterion_;
    std::string script_;
    uint64_t key_;
    std::shared_ptr<std::set<uint64_t>> broken_;
    bool shared_;  // broken_ outlives this limit
    bool known_ = false;
    double limit_ = 0.0;
    // The problem the limit was asked for.
    int32_t maxCycleSize_ = 0;
    int32_t chainLength_ = 0;
    double maxCycleWeight_ = 0.0;
};

#endif
