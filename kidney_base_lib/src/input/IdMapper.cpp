/*
 * Two-way map between external input ids and internal indices. Add overwrites both directions, and
 * -1 always counts as a known external id.
 */
#include "input/IdMapper.h"

void IdMapper::Add(int internal, int external) {
    externalToInternal_[external] = internal;
    internalToExternal_[internal] = external;
}

bool IdMapper::ContainsExternal(int external) const {
    return external == -1 || externalToInternal_.count(external) != 0;
}

int IdMapper::GetInternal(int external) const {
    auto it = externalToInternal_.find(external);
    return it == externalToInternal_.end() ? -1 : it->second;
}

bool IdMapper::FindInternal(int external, int& internal) const {
    auto it = externalToInternal_.find(external);
    if (it == externalToInternal_.end()) {
        return false;
    }
    internal = it->second;
    return true;
}

// An internal id in range that was never added maps to itself, while an out-of-range one gives -1.
int IdMapper::GetExternal(int internal) const {
    if (internal < 0 || internal > Size()) {
        return -1;
    }
    auto it = internalToExternal_.find(internal);
    return it == internalToExternal_.end() ? internal : it->second;
}
