// Building models: handles, columns, arrays and the end of objects.
#include <gtest/gtest.h>

#include "ConcertLayer.h"

// Handles share their data, so a change made through one copy shows through every other.
TEST(IloModelTest, CopiesOfAHandleReferToTheSameObject) {
    IloEnv env;
    IloObjective objective(env, 0.0, IloObjective::Maximize);
    IloRange row(env, 0.0, 1.0, "c0");

    IloNumColumn column = objective(1.0);
    IloNumColumn copy = column;
    // Both handles point at the same column data, so x below gets the row term.
    copy += row(1.0);  // changes `column` too
    IloBoolVar x(column);

    IloNumVarArray vars(env);
    IloNumVarArray sameVars = vars;
    sameVars.add(x);
    ASSERT_EQ(vars.getSize(), 1);
    int tag = 7;
    // operator[] builds a new handle from the stored id, so setting the object on it reaches x.
    vars[0].setObject(&tag);
    EXPECT_EQ(x.getObject(), &tag);

    IloModel model(env);
    model.add(row);
    model.add(objective);
    IloCplex cplex(model);
    ASSERT_TRUE(cplex.solve());
    EXPECT_EQ(cplex.getNrows(), 1);
    EXPECT_EQ(cplex.getNcols(), 1);  // x touches the row through the copy
}

TEST(IloModelTest, RowsAndVariablesKeepWhatTheyWereMadeWith) {
    IloEnv env;
    IloRangeArray rows(env);
    rows.add(IloRange(env, 0.0, 1.0, "c0"));
    rows.add(IloRange(env, 1.0, IloInfinity, "c_a_0_geq"));
    rows.add(IloRange(env, 2.0, 2.0));
    ASSERT_EQ(rows.getSize(), 3);
    EXPECT_EQ(rows[1].getName(), "c_a_0_geq");
    EXPECT_EQ(rows[1].getLB(), 1.0);
    EXPECT_EQ(rows[1].getUB(), IloInfinity);
    // A row made without a name reads back as the empty string.
    EXPECT_EQ(rows[2].getName(), "");

    IloObjective objective(env, 0.0, IloObjective::Minimize);
    EXPECT_EQ(objective.getSense(), IloObjective::Minimize);
    // A Bool variable has bounds 0 and 1 and no attached object until setObject is called.
    IloBoolVar x(objective(1.0) + rows[0](1.0), "x");
    EXPECT_EQ(x.getLB(), 0.0);
    EXPECT_EQ(x.getUB(), 1.0);
    EXPECT_EQ(x.getType(), IloNumVar::Bool);
    EXPECT_EQ(x.getName(), "x");
    EXPECT_EQ(x.getObject(), nullptr);
}

TEST(IloModelTest, MisusedHandlesRaiseIloException) {
    IloEnv env;
    IloRangeArray rows(env);
    rows.add(IloRange(env, 0.0, 1.0));
    // With one row, index 1 equals the size and is out of range.
    EXPECT_THROW(rows[1], IloException);
    EXPECT_THROW(rows[-1], IloException);

    // The default array has no shared data, so CheckArray refuses it.
    IloNumVarArray empty;  // never made on an environment
    EXPECT_THROW(empty.getSize(), IloException);

    IloEnv other;
    IloObjective foreign(other, 0.0, IloObjective::Maximize);
    IloNumColumn column = foreign(1.0);
    // The column belongs to another environment, so adding a term from this one fails.
    EXPECT_THROW(column += rows[0](1.0), IloException);

    IloObjective first(env, 0.0, IloObjective::Maximize);
    IloObjective second(env, 0.0, IloObjective::Maximize);
    IloModel model(env);
    model.add(first);
    // A model accepts one objective; a column likewise accepts one.
    EXPECT_THROW(model.add(second), IloException);
    EXPECT_THROW(first(1.0) + second(1.0), IloException);  // one objective per column
    other.end();
}

TEST(IloModelTest, EndingTheEnvironmentInvalidatesEveryHandleOnIt) {
    IloEnv env;
    IloRange row(env, 0.0, 1.0);
    IloObjective objective(env, 0.0, IloObjective::Maximize);
    IloBoolVar x(objective(1.0) + row(1.0));
    IloNumVarArray vars(env);
    vars.add(x);
    IloModel model(env);
    IloEnv copy = env;

    // Ending the environment through one handle also ends it for every copy.
    env.end();
    EXPECT_TRUE(copy.isEnded());
    try {
        row.getLB();
        FAIL() << "no exception";
    } catch (const IloException& e) {
        EXPECT_STREQ(e.getMessage(), "IloRange::getLB: the environment has been ended");
    }
    EXPECT_THROW(x.getObject(), IloException);
    EXPECT_THROW(vars[0], IloException);
    EXPECT_THROW(model.add(row), IloException);
    // The constructor runs CheckEnv first, so no entry is added to an ended environment.
    EXPECT_THROW(IloRange(copy, 0.0, 1.0), IloException);
    EXPECT_THROW(copy.getNullStream(), IloException);
}

TEST(IloModelTest, AnEndedColumnCannotBeUsedButItsVariableKeepsTheCoefficients) {
    IloEnv env;
    IloObjective objective(env, 0.0, IloObjective::Maximize);
    IloRange row(env, 0.0, 1.0);
    IloNumColumn column = objective(2.0);
    column += row(1.0);
    IloBoolVar x(column);
    // After end the column refuses further terms and cannot make a variable. x keeps the
    // coefficients it was built with.
    column.end();
    EXPECT_THROW(column += row(1.0), IloException);
    EXPECT_THROW(IloBoolVar{column}, IloException);

    IloModel model(env);
    model.add(row);
    model.add(objective);
    IloCplex cplex(model);
    ASSERT_TRUE(cplex.solve());
    // x = 1 fits the row [0, 1], giving objective 2 from the coefficient 2.0.
    EXPECT_EQ(cplex.getValue(x), 1.0);
    EXPECT_EQ(cplex.getObjValue(), 2.0);
}
