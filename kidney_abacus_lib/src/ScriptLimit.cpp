/*
 * Holds one criterion's limit, computed by a caller-supplied function and cached for the problem's
 * max cycle size, altruistic chain length and max cycle weight. Of first checks the column values
 * already in the table at the given slot: if one exceeds the new limit, the limit is marked broken
 * and infinity is returned. Check tests later values against the cached limit and throws
 * LimitBreach for the first value that exceeds it. Broken keys live in a set that several limits
 * may share.
 */
#include "ScriptLimit.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "ColumnValueTable.h"
#include "LimitBreach.h"
#include "cycles/CycleEntry.h"
#include "frame/Log.h"
#include "coin/ValueTolerances.h"
#include "model/ProblemInfo.h"

// With no set given, a fresh one is held alone, so shared_ is false.
ScriptLimit::ScriptLimit(std::string criterion, std::string script, uint64_t key,
                         std::shared_ptr<std::set<uint64_t>> broken)
    : criterion_(std::move(criterion)),
      script_(std::move(script)),
      key_(key),
      broken_(broken ? std::move(broken) : std::make_shared<std::set<uint64_t>>()),
      shared_(broken_.use_count() > 1) {}

// A value counts as above the limit only past the slack kValues.relative gives for that limit.
bool ScriptLimit::Exceeds(double value, double limit) { return value > limit + kValues.relative(limit); }

bool ScriptLimit::Broken() const { return broken_->count(key_) > 0; }

void ScriptLimit::MarkBroken() { broken_->insert(key_); }

std::string ScriptLimit::Describe(double value, const std::string& column) const {
    std::ostringstream text;
    // 17 significant digits print each double exactly enough to tell it apart.
    text.precision(17);
    text << "The limit " << limit_ << " of criterion " << criterion_;
    if (!script_.empty()) text << " (script " << script_ << ")";
    text << " is below the value " << value << " of " << column << ": it is no bound of the criterion's values";
    return text.str();
}

double ScriptLimit::Of(const ProblemInfo& info, const std::function<double(const ProblemInfo&)>& ask,
                       const ColumnValueTable& table, int slot) {
    // A broken limit returns infinity, so nothing is pruned by it.
    if (Broken()) return std::numeric_limits<double>::infinity();
    // The cache is reused only when all three problem settings match the stored ones.
    if (known_ && info.MaxCycleSize() == maxCycleSize_ && info.AltruisticChainLength() == chainLength_ &&
        info.MaxCycleWeight() == maxCycleWeight_) {
        return limit_;
    }
    const double limit = ask(info);
    // No search has pruned by this limit yet: a value above it met before
    // only makes it no bound.
    for (std::size_t c = 0; c < table.Columns(); ++c) {
        const double value = table.ValuesOf(c)[slot];
        if (ColumnValueTable::Known(value) && Exceeds(value, limit)) {
            limit_ = limit;
            KLOG(WARNING) << Describe(value, "a column met before") << "; the search does not prune by it";
            MarkBroken();
            return std::numeric_limits<double>::infinity();
        }
    }
    known_ = true;
    limit_ = limit;
    maxCycleSize_ = info.MaxCycleSize();
    chainLength_ = info.AltruisticChainLength();
    maxCycleWeight_ = info.MaxCycleWeight();
    return limit_;
}

void ScriptLimit::Check(double value, const CycleEntry& entry) {
    // MarkBroken makes Broken true, so only the first breach throws.
    if (!known_ || !Exceeds(value, limit_) || Broken()) return;
    MarkBroken();
    throw LimitBreach(Describe(value, "the column " + entry.ToText(nullptr)), shared_);
}
