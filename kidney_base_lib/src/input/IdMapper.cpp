#include "input/IdMapper.h"

void IdMapper::Add(int internal, int external) {
    externalToInternal[external] = internal;
    internalToExternal[internal] = external;
}

bool IdMapper::ContainsExternal(int external) const {
    return external == -1 || externalToInternal.count(external) != 0;
}

int IdMapper::GetInternal(int external) const {
    auto it = externalToInternal.find(external);
    return it == externalToInternal.end() ? -1 : it->second;
}

bool IdMapper::FindInternal(int external, int& internal) const {
    auto it = externalToInternal.find(external);
    if (it == externalToInternal.end()) {
        return false;
    }
    internal = it->second;
    return true;
}

int IdMapper::GetExternal(int internal) const {
    if (internal < 0 || internal > Size()) {
        return -1;
    }
    auto it = internalToExternal.find(internal);
    return it == internalToExternal.end() ? internal : it->second;
}
