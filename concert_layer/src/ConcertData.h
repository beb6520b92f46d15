#ifndef CONCERT_DATA_H
#define CONCERT_DATA_H

// The data behind the handles of the modelling layer; private to the layer.
//
// Rows, objectives and variables live in tables of their environment and
// are named by their index there.  A variable's coefficients are kept in two
// flat arrays shared by all variables (entry rows and entry values, one
// block per variable), so a problem of hundreds of thousands of columns
// costs two growing arrays, not one allocation per column.

#include <cstddef>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "IloCplex.h"
#include "IloException.h"
#include "IloNumVar.h"
#include "IloObjective.h"

namespace concert {

// A stream buffer that accepts and drops every character.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct RangeData {
    double lower;
    double upper;
    std::string name;
    bool ended = false;
};

struct ObjectiveData {
    double constant;
    IloObjective::Sense sense;
    bool ended = false;
};

struct VarData {
    double lower;
    double upper;
    std::size_t firstEntry;  // its block in EnvData::entryRanges/entryValues
    int entryCount;
    int objective;  // objective id, -1 when the column had none
    double objectiveCoef;
    void* object = nullptr;
    IloNumVar::Type type;
    bool ended = false;
};

class EnvData {
public:
    EnvData() : nullStream(&nullBuffer) {}
    EnvData(const EnvData&) = delete;
    EnvData& operator=(const EnvData&) = delete;

    // Frees the tables and marks the environment ended.
    void End();

    bool ended = false;
    std::vector<RangeData> ranges;
    std::vector<ObjectiveData> objectives;
    std::vector<VarData> vars;
    std::vector<int> entryRanges;
    std::vector<double> entryValues;
    std::unordered_map<int, std::string> varNames;  // only named variables

    NullBuffer nullBuffer;
    std::ostream nullStream;
};

struct ColumnData {
    std::shared_ptr<EnvData> env;
    int objective = -1;
    double objectiveCoef = 0.0;
    std::vector<std::pair<int, double>> terms;  // (range id, coefficient)
    bool ended = false;
};

// The list behind IloNumVarArray and IloRangeArray.
struct IdArrayData {
    std::shared_ptr<EnvData> env;
    std::vector<int> ids;
    bool ended = false;
};

struct ModelData {
    std::shared_ptr<EnvData> env;
    std::vector<int> ranges;
    int objective = -1;
    bool ended = false;
};

// What one solve left behind.
struct SolveResult {
    IloCplex::Status status = IloCplex::Unknown;
    std::string reason;            // why there is no solution; empty with one
    std::vector<int> columnOfVar;  // variable id -> column, -1 when left out
    std::vector<double> values;    // by column
    double objectiveValue = 0.0;
    int rows = 0;
    int columns = 0;
};

struct CplexData {
    std::shared_ptr<ModelData> model;
    std::ostream* out = nullptr;  // null: silent
    double timeLimit = 1e75;
    bool solved = false;
    SolveResult result;
    bool ended = false;
};

// Checks of the handles; each raises IloException naming `what`.
EnvData& CheckEnv(const std::shared_ptr<EnvData>& env, const char* what);
RangeData& CheckRange(const std::shared_ptr<EnvData>& env, int id, const char* what);
ObjectiveData& CheckObjective(const std::shared_ptr<EnvData>& env, int id, const char* what);
VarData& CheckVar(const std::shared_ptr<EnvData>& env, int id, const char* what);
ColumnData& CheckColumn(const std::shared_ptr<ColumnData>& column, const char* what);
IdArrayData& CheckArray(const std::shared_ptr<IdArrayData>& array, const char* what);
ModelData& CheckModel(const std::shared_ptr<ModelData>& model, const char* what);
void CheckSameEnv(const std::shared_ptr<EnvData>& a, const std::shared_ptr<EnvData>& b, const char* what);

}  // namespace concert

#endif
