-- Criterion "size": maximise the number of transplants.
--
-- The coefficient of a cycle or chain is its Size(): a cycle of k pairs
-- gives k transplants, a chain of k pairs k + 1 (its altruistic donor's
-- node counts as a participant).  An altruistic donor left unused gives 0.
-- The row left for later criteria keeps at least this criterion's value.

function description()
  return "Maximise the number of transplants"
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
  return cycle:Size()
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

-- The largest Size() of any entry: a cycle has at most MaxCycleSize
-- participants, a chain at most AltruisticChainLength + 1.
function limit(info)
  return math.max(info:MaxCycleSize(), info:AltruisticChainLength() + 1)
end

-- The most transplants with unbounded cycle and chain length, counting
-- every altruistic donor (used or not): no solution within the limits has
-- more transplants.
function dual(store)
  return store:UnboundedSize() + store:UnboundedUnusedAltruistics()
end
