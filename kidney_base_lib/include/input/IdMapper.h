#ifndef KIDNEY_ID_MAPPER_H
#define KIDNEY_ID_MAPPER_H

#include <unordered_map>

// The two directions of one id space: external ids (those of the input file)
// and internal indices (dense, from 0).  Lookups of an id that is not mapped
// answer -1 and never fail.  Both maps are ordered, so walking them always
// gives ascending ids.
class IdMapper {
public:
    IdMapper() = default;
    virtual ~IdMapper() = default;

    // Records both directions, replacing what either map held for that key.
    void Add(int internal, int external);
    // True when the external id is mapped; -1 ("none") always counts as mapped.
    bool ContainsExternal(int external) const;
    // The internal index, or -1 when the id is not mapped.
    int GetInternal(int external) const;
    // False when the id is not mapped; otherwise its index goes to internal.
    [[nodiscard]] bool FindInternal(int external, int& internal) const;
    // -1 when the index is negative or above Size(); otherwise the mapped
    // external id, or the index itself when that index was never added
    // (with dense indices, only the index equal to Size()).
    int GetExternal(int internal) const;
    // The number of internal indices mapped.
    int Size() const { return static_cast<int>(internalToExternal_.size()); }

private:
    std::unordered_map<int, int> externalToInternal_;
    std::unordered_map<int, int> internalToExternal_;
};

#endif
