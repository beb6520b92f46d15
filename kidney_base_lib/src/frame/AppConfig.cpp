/*
 * Loads application settings from a JSON file and copies them into an AlgorithmContext and a
 * DisplayContext. The constructor opens the file, and Parse checks the document, calls ReadKeys to
 * read each known key, then validates the run time; absent or null keys keep their member
 * defaults. Every error except an allocation failure leaves as a KidneyException, and stream
 * failures are rewrapped with the file path. FillAlgorithmContext and FillDisplayContext only copy
 * stored values, so they can be called any time after construction.
 */
#include "frame/AppConfig.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <fstream>
#include <new>
#include <stdexcept>

#include "frame/AlgorithmContext.h"
#include "frame/CheckedRead.h"
#include "frame/DisplayContext.h"
#include "frame/JsonConversion.h"
#include "frame/KidneyException.h"

namespace {

// Used by ReadColGenDetect when col_gen_detect or one of its keys is absent.
const int32_t kDefaultCoinThreshold = 100000;
const int32_t kDefaultCplexThreshold = 400000;

}  // namespace

AppConfig::AppConfig(const std::string& path)
    : randomSeederContext_(std::make_shared<RandomSeederContext>()),
      colGenDetectorData_(std::make_shared<ColGenDetectorData>()) {
    std::ifstream in(path);
    if (!in.is_open()) {
        throw KidneyException("Problem finding app config file " + path);
    }
    try {
        Parse(in);
    } catch (const std::ios_base::failure& failure) {
        throw KidneyException(CheckedRead::Message("Problem reading app config file " + path, failure));
    }
}

void AppConfig::Parse(std::istream& in) {
    Json::Value root;
    std::string errors;
    if (!JsonConversion::Parse(in, root, errors)) {
        throw KidneyException(errors);
    }
    // A document that is the literal null is accepted and leaves every setting at its default,
    // since has and member treat a non-object root as empty.
    if (!root.isObject() && !root.isNull()) {
        throw KidneyException("The app config file must hold a JSON object");
    }
    try {
        ReadKeys(root);
    } catch (const KidneyException&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;  // no fault of the file
    } catch (const std::exception& e) {
        // Conversion failures of a value of the wrong JSON type.
        throw KidneyException(e.what());
    }
    // Checked after all keys are read, so a negative max_run_time_secs fails even when every other
    // key was accepted.
    if (maxRunTimeSecs_ < 0) {
        throw KidneyException("max_ip_run_time_secs must be 0 or greater - 0 indicates no time limit ");
    }
}

void AppConfig::ReadKeys(const Json::Value& root) {
    // Both helpers check isObject, so they work on a null root; has also treats an explicit JSON
    // null as absent.
    auto has = [&root](const char* key) { return root.isObject() && root.isMember(key) && !root[key].isNull(); };
    auto member = [&root](const char* key) { return root.isObject() ? root.get(key, Json::Value()) : Json::Value(); };

    if (has("max_run_time_secs")) {
        maxRunTimeSecs_ = JsonConversion::ToInt64(Json::Value(JsonConversion::ToDouble(member("max_run_time_secs"))));
    }
    if (has("max_heuristic_time_secs")) {
        maxHeuristicTimeSecs_ =
            JsonConversion::ToInt64(Json::Value(JsonConversion::ToDouble(member("max_heuristic_time_secs"))));
    }
    if (has("log_file")) logFile_ = JsonConversion::ToString(member("log_file"));
    if (has("log_level")) logLevel_ = ParseLogLevel(JsonConversion::ToString(member("log_level")));
    if (has("templates_dir")) templatesDir_ = JsonConversion::ToString(member("templates_dir"));
    if (has("constraints_dir")) constraintsDir_ = JsonConversion::ToString(member("constraints_dir"));
    if (has("optimal")) optimal_ = JsonConversion::ToString(member("optimal"));
    // Assigned unconditionally: without the key, a fresh default context replaces the old one.
    randomSeederContext_ = ReadRandomSeedLimits(member("random_seed_limits"));
    if (has("solver")) solver_ = JsonConversion::ToString(member("solver"));
    if (has("abacus_logging")) abacusLogging_ = JsonConversion::ToBool(member("abacus_logging"));
    if (has("abacus_print_lp")) abacusPrintLp_ = JsonConversion::ToBool(member("abacus_print_lp"));
    if (has("pricing_steps")) pricingSteps_ = JsonConversion::ToInt(member("pricing_steps"));
    // Read after pricing_steps so that, without its own key, farkas_pricing_steps copies the
    // file's pricing_steps value or its default.
    farkasPricingSteps_ = has("farkas_pricing_steps") ? JsonConversion::ToInt(member("farkas_pricing_steps"))
                                                      : pricingSteps_;
    if (has("strong_branching_candidates")) {
        strongBranchingCandidates_ = JsonConversion::ToInt(member("strong_branching_candidates"));
    }
    if (has("max_col_gen_iteration_time")) {
        maxColGenIterationTime_ = JsonConversion::ToString(member("max_col_gen_iteration_time"));
    }
    // Also unconditional; ReadColGenDetect resets the thresholds even when the key is absent.
    ReadColGenDetect(member("col_gen_detect"));
}

LogLevel AppConfig::ParseLogLevel(const std::string& name) {
    // The match ignores case, so Debug and DEBUG both give LogLevel::DEBUG.
    const std::string level = boost::algorithm::to_lower_copy(name);
    if (level == "debug") return LogLevel::DEBUG;
    if (level == "info") return LogLevel::INFO;
    if (level == "warning") return LogLevel::WARNING;
    if (level == "error") return LogLevel::ERROR;
    throw KidneyException("The log level specified does not correspond to a valid log level");
}

std::shared_ptr<RandomSeederContext> AppConfig::ReadRandomSeedLimits(const Json::Value& value) const {
    auto context = std::make_shared<RandomSeederContext>();
    if (value.isNull()) {
        return context;
    }
    if (!value.isArray()) {
        throw KidneyException("The key random_seed_limits must be an array of the form [[200,0],[400,20000]]");
    }
    // An empty array keeps the default limits of a fresh context, just as an absent key does.
    if (value.empty()) {
        return context;
    }
    context->limits.clear();
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        const Json::Value& element = value[i];
        if (!element.isArray() || element.size() != 2) {
            throw KidneyException(
                "Each element in the random_seed_limits key array must be an array with two elements");
        }
        const int32_t threshold = JsonConversion::ToInt(element[0]);
        const int32_t seeds = JsonConversion::ToInt(element[1]);
        // Thresholds must be at least 1 everywhere, and only the first pair may have 0 seeds. For
        // [[200,0],[400,20000]] both pairs pass, while [[200,0],[400,0]] fails on the second pair.
        const bool valid = (i == 0) ? (threshold >= 1 && seeds >= 0) : (threshold >= 1 && seeds >= 1);
        if (!valid) {
            throw KidneyException(
                "Each limit in the random_seed_limits must be larger than zero apart from the first entry which can be 0");
        }
        // A repeated threshold overwrites the earlier pair's seed count.
        context->limits[threshold] = seeds;
    }
    return context;
}

void AppConfig::ReadColGenDetect(const Json::Value& value) {
    int32_t coin = kDefaultCoinThreshold;
    int32_t cplex = kDefaultCplexThreshold;
    if (value.isObject()) {
        if (value.isMember("coin") && !value["coin"].isNull()) coin = JsonConversion::ToInt(value["coin"]);
        if (value.isMember("cplex") && !value["cplex"].isNull()) cplex = JsonConversion::ToInt(value["cplex"]);
    } else if (!value.isNull()) {
        throw KidneyException(
            "The key col_gen_detect must be an object of the form {\"coin\": 100000, \"cplex\": 400000}");
    }
    // The map is cleared so only entries 0 and 1 remain, holding the coin and cplex values.
    colGenDetectorData_->thresholds.clear();
    colGenDetectorData_->thresholds[0] = coin;
    colGenDetectorData_->thresholds[1] = cplex;
}

void AppConfig::FillAlgorithmContext(std::shared_ptr<AlgorithmContext> context) const {
    // Throws for a solver name the context does not know; an empty solver_ leaves the context's
    // solver unchanged.
    context->SetSolverFromString(solver_);
    context->SetOptimal(optimal_);
    context->SetRandomSeederContext(randomSeederContext_);
    context->maxHeuristicTimeSecs = static_cast<int32_t>(static_cast<uint32_t>(maxHeuristicTimeSecs_));
    context->pricingSteps = pricingSteps_;
    context->farkasPricingSteps = farkasPricingSteps_;
    context->maxColGenIterationTime = maxColGenIterationTime_;
    context->strongBranchingCandidates = strongBranchingCandidates_;
    context->abacusPrintLp = abacusPrintLp_;
    context->abacusLogging = abacusLogging_;
    context->SetColGenDetectorData(colGenDetectorData_);
}

void AppConfig::FillDisplayContext(std::shared_ptr<DisplayContext> display) const {
    display->SetTemplatesDir(templatesDir_);
}
