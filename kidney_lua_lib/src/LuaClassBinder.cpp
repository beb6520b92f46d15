/*
 * Registers the script-visible types with luabind in one module expression, routing members that
 * need adapting through the free functions of the anonymous namespace. Each method that hands a
 * sequence to a script returns a C closure whose only upvalue is a full userdata holding a
 * Sequence: a shared pointer to a const vector and a cursor. The userdata's metatable has a __gc
 * that runs the Sequence's destructor, so the vector is released when Lua collects the closure.
 * Enumerations and static functions are hung on empty tag structs registered under the names the
 * scripts use.
 */
#include "LuaClassBinder.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <lua.hpp>
#include <luabind/luabind.hpp>
#include <luabind/std_shared_ptr_converter.hpp>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleList.h"
#include "cycles/CycleListUtils.h"
#include "matching/DataStore.h"
#include "model/IPObjective.h"
#include "model/KidneyConstraint.h"
#include "model/KidneyVariableType.h"
#include "model/ProblemInfo.h"
#include "ResultHolder.h"

namespace {

// Scopes that exist in the scripts only, to carry enumerations and static
// functions under the names the scripts use.
struct KidneyConstraintScope {};
struct IPObjectiveScope {};
struct KidneyVariableTypeScope {};
struct CycleListUtilsScope {};

using EntryVector = std::vector<std::shared_ptr<CycleEntry>>;

// The state of one generic-for iterator: it shares the container it walks,
// so the loop stays valid even when the script drops the object it came
// from.
template <typename T>
struct Sequence {
    // Null when the list does not exist; SequenceNext then ends the loop on its first call.
    std::shared_ptr<const std::vector<T>> items;
    // Index of the next item to yield; it only grows, so each item comes out once per iterator.
    std::size_t next = 0;
};

template <typename T>
int SequenceNext(lua_State* L) {
    // The generic for passes its state and control variable, but both are ignored: all state lives
    // in upvalue 1.
    auto* sequence = static_cast<Sequence<T>*>(lua_touserdata(L, lua_upvalueindex(1)));
    // Once past the end every further call still returns nil, because next never shrinks. Example:
    // three items yield items 0, 1, 2, then nil, which ends the loop.
    if (sequence->items == nullptr || sequence->next >= sequence->items->size()) {
        lua_pushnil(L);
        return 1;
    }
    // The index is read before it is advanced; luabind's converters push the item (a
    // shared-pointer entry, or an integer size).
    luabind::detail::convert_to_lua(L, (*sequence->items)[sequence->next++]);
    return 1;
}

template <typename T>
int SequenceCollect(lua_State* L) {
    // Lua frees userdata memory without running C++ destructors, so the Sequence is destroyed here
    // explicitly; without it the shared pointer's reference would never be released.
    static_cast<Sequence<T>*>(lua_touserdata(L, 1))->~Sequence<T>();
    return 0;
}

// A function for the generic for loop that yields the items one by one;
// an empty pointer yields nothing.
template <typename T>
luabind::object MakeIterator(lua_State* L, std::shared_ptr<const std::vector<T>> items) {
    // If this allocation raises a Lua memory error, nothing has been constructed yet.
    void* storage = lua_newuserdata(L, sizeof(Sequence<T>));
    // Placement new builds the Sequence inside the Lua-owned block and takes over the pointer.
    new (storage) Sequence<T>{std::move(items), 0};
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, SequenceCollect<T>);
    // __gc must already be in the table when setmetatable runs; in Lua 5.2 a __gc added later does
    // not mark the object for finalization.
    lua_setfield(L, -2, "__gc");
    // Pops the table, leaving the userdata on top.
    lua_setmetatable(L, -2);
    // Pops the userdata into the closure as upvalue 1, leaving the closure on top.
    lua_pushcclosure(L, SequenceNext<T>, 1);
    // The luabind object holds its own reference to the closure, so the stack slot can be popped
    // and the stack left balanced.
    luabind::object iterator{luabind::from_stack(L, -1)};
    lua_pop(L, 1);
    return iterator;
}

luabind::object EntryIterator(lua_State* L, std::shared_ptr<const EntryVector> entries) {
    return MakeIterator<std::shared_ptr<CycleEntry>>(L, std::move(entries));
}

// CycleEntry
luabind::object EmbeddedNWays(const CycleEntry& entry, int32_t size, lua_State* L) {
    // The iterator owns a vector of its own built from the result, so the loop does not depend on
    // the entry staying alive.
    return EntryIterator(L, std::make_shared<const EntryVector>(entry.GetEmbeddedNWays(size)));
}

luabind::object Alternatives(const CycleEntry& entry, lua_State* L) {
    return EntryIterator(L, std::make_shared<const EntryVector>(entry.GetAlternatives()));
}

// AllCyclesList
luabind::object NCycles(const AllCyclesList& cycles, int32_t size, lua_State* L) {
    // The returned reference is ignored; the call runs first so that a size without cycles raises
    // in the script before any iterator is built.
    cycles.GetNCyclesAsRef(size);  // raises for a size without cycles
    return EntryIterator(L, cycles.FindNCycles(size));
}

// The sizes in ascending order, whatever the order of the hash set.
luabind::object Sizes(const AllCyclesList& cycles, lua_State* L) {
    const auto& sizes = cycles.WhatCycles();
    // Copied into a vector and sorted; for example, a set holding {4, 2, 3} yields 2, 3, 4.
    auto sorted = std::make_shared<std::vector<int32_t>>(sizes.begin(), sizes.end());
    std::sort(sorted->begin(), sorted->end());
    return MakeIterator<int32_t>(L, std::move(sorted));
}

// CycleList: no noexcept member can be bound directly.
std::size_t ListSize(const CycleList& list) { return list.size(); }

// ResultHolder
luabind::object ResultEntries(const ResultHolder& holder, lua_State* L) { return EntryIterator(L, holder.Result()); }
// An empty pointer reaches the script as nil.
std::shared_ptr<CycleList> ResultList(const ResultHolder& holder) { return holder.Result(); }
int32_t ResultUnusedAltruistics(const ResultHolder& holder) { return holder.NumUnusedAltruistics(); }

// ProblemInfo
int32_t InfoChainLength(const ProblemInfo& info) { return info.AltruisticChainLength(); }
int32_t InfoMaxCycleSize(const ProblemInfo& info) { return info.MaxCycleSize(); }
double InfoMaxCycleWeight(const ProblemInfo& info) { return info.MaxCycleWeight(); }

// DataStore: lists that do not exist are nil, and their iterators are empty.
int32_t StoreLastUnusedAltruistics(const DataStore& store) { return store.LastUnusedAltruistics(); }
std::shared_ptr<CycleList> StoreLastResult(const DataStore& store) { return store.GetLastResult(); }
// An empty last result gives an iterator that yields nothing, through the null check in
// SequenceNext.
luabind::object StoreLastResultItor(const DataStore& store, lua_State* L) {
    return EntryIterator(L, store.GetLastResult());
}
// These wrappers take the store as non-const, unlike the Last* ones above.
int32_t StoreUnboundedSize(DataStore& store) { return store.UnboundedSize(); }
int32_t StoreUnboundedWeight(DataStore& store) { return store.UnboundedWeight(); }
int32_t StoreUnboundedUnusedAltruistics(DataStore& store) { return store.UnboundedUnusedAltruistics(); }
std::shared_ptr<CycleList> StorePairwiseResult(DataStore& store) { return store.GetPairwiseResult(); }
luabind::object StorePairwiseResultItor(DataStore& store, lua_State* L) {
    return EntryIterator(L, store.GetPairwiseResult());
}
std::shared_ptr<CycleList> StoreAllTwoCycles(DataStore& store) { return store.GetAllTwoCycles(); }
luabind::object StoreAllTwoCyclesItor(DataStore& store, lua_State* L) {
    return EntryIterator(L, store.GetAllTwoCycles());
}

}  // namespace

// Requires luabind::open on the state first. Classes registered with a std::shared_ptr holder
// (CycleEntry, CycleList, DataStore) pass shared pointers in both directions. The values of
// KidneyVariableType are cast to int for luabind's value.
void LuaClassBinder::Bind(lua_State* state) {
    using luabind::class_;
    using luabind::constructor;
    using luabind::def;
    using luabind::value;

    // clang-format off
    luabind::module(state)[
        class_<CycleEntry, std::shared_ptr<CycleEntry>>("CycleEntry")
            .def(constructor<const CycleEntry&>())
            .def("Id", &CycleEntry::Id)
            .def("Size", &CycleEntry::Size)
            .def("AltruisticCycle", &CycleEntry::AltruisticCycle)
            .def("AltruisticDonor", &CycleEntry::AltruisticDonor)
            .def("CycleWeight", &CycleEntry::CycleWeight)
            .def("Contains", &CycleEntry::Contains)
            .def("GetDonorFor", &CycleEntry::GetDonorFor)
            .def("BackArcCount", &CycleEntry::BackArcCount)
            .def("BackArcExists", &CycleEntry::BackArcExists)
            .def("BackArcId", &CycleEntry::BackArcId)
            .def("ContainsEmbeddedNWays", &CycleEntry::ContainsEmbeddedNWays)
            .def("GetEmbeddedNWays", &EmbeddedNWays)
            .def("EmbeddedCount", &CycleEntry::EmbeddedCount)
            .def("EmbeddedNCount", &CycleEntry::EmbeddedNCount)
            .def("GetAlternatives", &Alternatives),

        class_<AllCyclesList>("AllCyclesList")
            .def("TotalNumberOfCycles", &AllCyclesList::TotalNumberOfCycles)
            .def("GetCycle", &AllCyclesList::GetCycle)
            .def("GetNCycles", &NCycles)
            .def("ContainsCycleSize", &AllCyclesList::ContainsCycleSize)
            .def("WhatCycles", &Sizes),

        class_<KidneyConstraintScope>("KidneyConstraint")
            .enum_("ConstraintOp")[
                value("GEQ", KidneyConstraint::GEQ),
                value("LEQ", KidneyConstraint::LEQ)
            ],

        class_<IPObjectiveScope>("IPObjective")
            .enum_("ObjectiveSense")[
                value("MIN", IPObjective::MIN),
                value("MAX", IPObjective::MAX)
            ],

        class_<CycleList, std::shared_ptr<CycleList>>("CycleList")
            .def("size", &ListSize),

        class_<ResultHolder>("ResultHolder")
            .def("ResultItor", &ResultEntries)
            .def("NumUnusedAltruistics", &ResultUnusedAltruistics)
            .def("Result", &ResultList),

        class_<CycleListUtilsScope>("CycleListUtils")
            .scope[
                def("CalculateWeight", &CycleListUtils::CalculateWeight),
                def("GetNumberOfPotentialTwoCycles", &CycleListUtils::GetNumberOfPotentialTwoCycles),
                def("GetNumberOfNCycles", &CycleListUtils::GetNumberOfNCycles),
                def("CountTotalTransplants", &CycleListUtils::CountTotalTransplants),
                def("CountTotalBackarcs", &CycleListUtils::CountTotalBackarcs),
                def("CountTotalAltruisticCycles", &CycleListUtils::CountTotalAltruisticCycles)
            ],

        class_<KidneyVariableTypeScope>("KidneyVariableType")
            .enum_("KidneyVariableType")[
                value("CYCLE", static_cast<int>(KidneyVariableType::CYCLE)),
                value("ALTRUISTIC", static_cast<int>(KidneyVariableType::ALTRUISTIC))
            ],

        class_<ProblemInfo>("ProblemInfo")
            .def("AltruisticChainLength", &InfoChainLength)
            .def("MaxCycleSize", &InfoMaxCycleSize)
            .def("MaxCycleWeight", &InfoMaxCycleWeight),

        class_<DataStore, std::shared_ptr<DataStore>>("DataStore")
            .def("LastUnusedAltruistics", &StoreLastUnusedAltruistics)
            .def("LastResult", &StoreLastResult)
            .def("LastResultItor", &StoreLastResultItor)
            .def("UnboundedSize", &StoreUnboundedSize)
            .def("UnboundedWeight", &StoreUnboundedWeight)
            .def("UnboundedUnusedAltruistics", &StoreUnboundedUnusedAltruistics)
            .def("PairwiseResultItor", &StorePairwiseResultItor)
            .def("PairwiseResult", &StorePairwiseResult)
            .def("AllTwoCyclesItor", &StoreAllTwoCyclesItor)
            .def("AllTwoCycles", &StoreAllTwoCycles)
    ];
    // clang-format on
}
