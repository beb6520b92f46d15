-- Criterion "weight": maximise the overall weight.
--
-- The coefficient of a cycle or chain is its CycleWeight(), the sum of the
-- weights of its transplants; an altruistic donor left unused gives 0.  The
-- row left for later criteria keeps at least this criterion's value.

-- An upper bound that holds for every pool, for "dual" below.
local NO_BOUND = 1e300

function description()
  return "Maximise the overall weight"
end

function sense()
  return IPObjective.MAX
end

function op()
  return KidneyConstraint.GEQ
end

-- Scores and the weight parameters need not be whole numbers.
function all_integers()
  return false
end

function cycle_coeff(cycle)
  return cycle:CycleWeight()
end

function alt_coeff(index)
  return 0
end

-- One value per column: every cycle and chain in GetCycle order, then one
-- per altruistic donor (alt_coeff is 0 for every donor).
function objective(cycles, num_altruistic)
  local values = {}
  local total = cycles:TotalNumberOfCycles()
  for i = 0, total - 1 do
    values[i + 1] = cycle_coeff(cycles:GetCycle(i))
  end
  for i = 1, num_altruistic do
    values[total + i] = 0
  end
  return values
end

-- The value of a result under the coefficients above.
function bound(holder)
  local value = 0
  for cycle in holder:ResultItor() do
    value = value + cycle_coeff(cycle)
  end
  return value
end

-- MaxCycleWeight bounds the size of the weight of every cycle and chain
-- the run allows, from the weight file, the pool's scores and its widest
-- donor age difference.
function limit(info)
  return info:MaxCycleWeight()
end

-- The unbounded weight (store:UnboundedWeight()) weighs each compatibility
-- at the smallest donor age difference, which is no upper bound once an age
-- difference exceeds max_age_diff, and the data store knows neither the
-- largest score nor the cycle length; so no tighter bound holds for every
-- pool, and the column-generation master takes its bound from the linear
-- programme.
function dual(store)
  return NO_BOUND
end
