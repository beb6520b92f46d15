-- Criterion "backarc": maximise the number of back-arcs.
--
-- The coefficient of a cycle or chain is its BackArcCount(): for a three-way
-- exchange the number of its transplants whose reverse is also compatible
-- (each a two-way exchange to fall back on), for a longer one the number of
-- smaller cycles among its participants.  An altruistic donor left unused
-- gives 0.  The row left for later criteria keeps at least this criterion's
-- value.

-- An upper bound that holds for every pool, for "dual" below.
local NO_BOUND = 1e300

function description()
  return "Maximise the number of back-arcs"
end

function sense()
  return IPObjective.MAX
end

function op()
  return KidneyConstraint.GEQ
end

function all_integers()
  return true
end

function cycle_coeff(cycle)
  return cycle:BackArcCount()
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

-- The most directed cycles of 2 to n - 1 participants that n participants
-- can hold, n the largest entry (a cycle of MaxCycleSize, a chain of
-- AltruisticChainLength pairs and its altruistic donor's node): the sum over
-- j of C(n, j) * (j - 1)! = n! / (n - j)! / j.  For n = 3 this is 3, one per
-- transplant.  The terms grow past any number within a few hundred steps;
-- from there no finite bound holds, whatever the size of n.
function limit(info)
  local n = math.max(info:MaxCycleSize(), info:AltruisticChainLength() + 1)
  local most = 0
  local falling = n                  -- n! / (n - j + 1)!
  for j = 2, n - 1 do
    falling = falling * (n - j + 1)  -- n! / (n - j)!
    most = most + falling / j
    if most == math.huge then
      return most
    end
  end
  return most
end

-- A longer cycle may hold more back-arcs than it has participants, and the
-- data store does not know the cycle length, so no bound tighter than this
-- holds for every run; the column-generation master then takes its bound
-- from the linear programme.
function dual(store)
  return NO_BOUND
end
