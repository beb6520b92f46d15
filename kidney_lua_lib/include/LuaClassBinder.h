#ifndef KIDNEY_LUA_CLASS_BINDER_H
#define KIDNEY_LUA_CLASS_BINDER_H

struct lua_State;

// Registers, as globals of an interpreter state, the classes, static
// functions and enumerations a criterion script may use: CycleEntry,
// AllCyclesList, KidneyConstraint (GEQ, LEQ), IPObjective (MIN, MAX),
// CycleList, ResultHolder, CycleListUtils, KidneyVariableType (CYCLE,
// ALTRUISTIC), ProblemInfo and DataStore.
//
// Methods marked as iterators in the scripts' documentation (GetNCycles,
// WhatCycles, ResultItor, ...) return a function for the generic for loop;
// the iterator shares the list it walks, so it stays valid however long the
// loop runs.  WhatCycles yields the sizes in ascending order.  An empty
// shared pointer (a list that does not exist) reaches the script as nil,
// and its iterator yields nothing.
//
// Requires luabind::open on the state first.
class LuaClassBinder {
public:
    LuaClassBinder() = default;
    virtual ~LuaClassBinder() = default;
    LuaClassBinder(const LuaClassBinder&) = delete;
    LuaClassBinder& operator=(const LuaClassBinder&) = delete;

    virtual void Bind(lua_State* state);
};

#endif
