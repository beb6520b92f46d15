#ifndef CONCERT_LAYER_H
#define CONCERT_LAYER_H

// Everything of the modelling layer in one include.
#include "ConcertTypes.h"
#include "IloBoolVar.h"
#include "IloCplex.h"
#include "IloEnv.h"
#include "IloException.h"
#include "IloModel.h"
#include "IloNumColumn.h"
#include "IloNumVar.h"
#include "IloNumVarArray.h"
#include "IloObjective.h"
#include "IloRange.h"
#include "IloRangeArray.h"

#endif
