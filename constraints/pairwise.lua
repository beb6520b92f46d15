-- Criterion "pairwise": maximise the number of two-way exchanges.
--
-- A cycle of two pairs counts 1; every other cycle, every chain (also a
-- chain of one transplant, which has size 2) and every altruistic donor
-- left unused count 0.  The row left for later criteria keeps at least
-- this criterion's value.

-- An upper bound that holds for every pool, for "dual" below.
local NO_BOUND = 1e300

function description()
  return "Maximise the number of two-way exchanges"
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
  if cycle:Size() == 2 and not cycle:AltruisticCycle() then
    return 1
  end
  return 0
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

function limit(info)
  return 1
end

-- Disjoint two-way exchanges form a matching of the mutual compatibilities,
-- so none has more of them than the maximum pairwise matching.
function dual(store)
  local matching = store:PairwiseResult()
  if matching == nil then
    return NO_BOUND
  end
  return matching:size()
end
