-- Criterion "weight": maximise the overall weight.
--
-- The coefficient of a cycle or chain is its CycleWeight(), the sum of the
-- weights of its transplants; an altruistic donor left unused gives 0.  The
-- row left for later criteria keeps at least this criterion's value.

-- The weight parameters the program reads, with the program's defaults.
-- The program runs from the directory that holds config/.
local WEIGHT_FILE = "config/weight.json"
local WEIGHT_DEFAULTS = {
  age_weight = 3,
  overall_factor = 1000,
  max_age_diff = 70,
  age_formula_factor = 1,
}
-- No donor is older than this, so no two donors' ages differ by more.
local MAX_DONOR_AGE = 120
-- An upper bound that holds for every pool, for "dual" and "limit" below.
local NO_BOUND = 1e300

local function read_weight_parameters()
  local file, message = io.open(WEIGHT_FILE, "r")
  if file == nil then
    error("cannot read " .. WEIGHT_FILE .. ": " .. tostring(message), 0)
  end
  local text = file:read("*a")
  file:close()
  -- The file may hold comments: drop them before looking for the keys.
  text = text:gsub("/%*.-%*/", " ")
  text = text:gsub("//[^\n]*", " ")
  local parameters = {}
  for key, default in pairs(WEIGHT_DEFAULTS) do
    local raw = text:match('"' .. key .. '"%s*:%s*([^,}%s]+)')
    local value = default
    if raw == "true" then
      value = 1
    elseif raw == "false" then
      value = 0
    elseif raw ~= nil then
      value = tonumber(raw)
    end
    if value == nil then
      error("cannot read " .. key .. " from " .. WEIGHT_FILE, 0)
    end
    parameters[key] = value
  end
  return parameters
end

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

-- A transplant weighs overall_factor * (DIF + score) + TB, with DIF at most
-- age_weight and TB = (max_age_diff - d)^2 * age_formula_factor for the age
-- difference d of two donors.  MaxCycleWeight is MaxCycleSize * (largest
-- score + age_weight + max_age_diff^2 * age_formula_factor): it leaves out
-- overall_factor, and a chain may have more weighted transplants than
-- MaxCycleSize, so the largest score is taken out of it and the bound is
-- built again.  A chain of c pairs has c weighted transplants (the one back
-- to its altruistic donor's node weighs 0).  Negative scores or factors only
-- lower a weight below this bound, except a negative overall_factor, which
-- turns the lowest score into the highest weight: no bound then.
function limit(info)
  local p = read_weight_parameters()
  -- A negative overall_factor makes the lowest score the heaviest, and no
  -- value handed to this script bounds it.
  if p.overall_factor < 0 then
    return NO_BOUND
  end
  local k = info:MaxCycleSize()
  local tie_breaker_at_zero = p.max_age_diff * p.max_age_diff * p.age_formula_factor
  local score = 0
  if k > 0 then
    score = info:MaxCycleWeight() / k - p.age_weight - tie_breaker_at_zero
  end
  local farthest = math.max(p.max_age_diff, math.abs(MAX_DONOR_AGE - p.max_age_diff))
  local tie_breaker = math.max(0, farthest * farthest * p.age_formula_factor)
  local transplant = math.max(0, p.overall_factor * (math.max(0, p.age_weight) + math.max(0, score)))
                     + tie_breaker
  return math.max(k, info:AltruisticChainLength()) * transplant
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
