#ifndef ILO_NUM_VAR_H
#define ILO_NUM_VAR_H

#include <memory>
#include <string>

#include "ConcertTypes.h"
#include "IloEnv.h"

class IloNumColumn;

// A variable, made from a finished column: its objective coefficient and
// its row coefficients are the column's at the time it is made.  A handle:
// copies refer to the same variable.  A solve includes every variable whose
// column touches the solved model's objective or one of its rows.
class IloNumVar {
public:
    enum Type { Float, Int, Bool };

    IloNumVar() = default;
    // Bool forces the bounds into [0, 1].
    IloNumVar(const IloNumColumn& column, IloNum lower = 0.0, IloNum upper = IloInfinity, Type type = Float,
              const char* name = nullptr);

    IloNum getLB() const;
    IloNum getUB() const;
    Type getType() const;
    std::string getName() const;  // empty without a name
    IloEnv getEnv() const;

    // A pointer the caller attaches to the variable and reads back later;
    // the layer never uses it.  Null until set.
    void setObject(void* object);
    void* getObject() const;

    // Ends the variable: later solves leave it out.
    void end();

    // Internal: the environment's data and the variable's number in it.
    const std::shared_ptr<concert::EnvData>& getImpl() const { return env_; }
    int getId() const { return id_; }
    IloNumVar(std::shared_ptr<concert::EnvData> env, int id) : env_(std::move(env)), id_(id) {}

private:
    std::shared_ptr<concert::EnvData> env_;
    int id_ = -1;
};

#endif
