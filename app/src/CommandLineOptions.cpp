/*
 * Parses the command line with Boost.Program_options into map_, writes usage or a one-line message
 * to the given stream when it rejects it, and serves each option through a getter that supplies
 * the option's default when it is absent. Parse must succeed before the getters are used, since
 * Input() reads "input" without checking for it. CreateAlgorithmContext and CreateDisplayContext
 * both copy the getters' values, so the two contexts see the same defaults.
 */
#include "CommandLineOptions.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <iostream>
#include <new>

#include "frame/AlgorithmContext.h"
#include "frame/DisplayContext.h"
#include "frame/InputExcerpt.h"

namespace po = boost::program_options;

namespace {

po::options_description Description() {
    // 80 is the width of a usage line and 40 the least width kept for an option's description.
    po::options_description description("Allowed options", 80, 40);
    description.add_options()("input,i", po::value<std::string>(),
                              "the file containing the kidney exchange data (required)")(
        "output,o", po::value<std::string>(), "the file to output the result to (omit to display to screen)")(
        "type,t", po::value<std::string>(), "[json|xml] the output file type (default: xml)")(
        "cycle,c", po::value<int>(), "the maximum length of cycle allowed in the solution (default: 3)")(
        "format,f", po::value<std::string>(),
        "[peltov1|peltov2] specify the format of the output text (default: peltov1)")(
        "altruistic,a", po::value<int>(),
        "the maximum chain length an altruistic donor can belong to (default: 1) - 0 to not use altruistic donors")(
        "help,h", "displays this message");
    return description;
}

}  // namespace

bool CommandLineOptions::Parse(int argc, const char* const* argv) { return Parse(argc, argv, std::cerr); }

bool CommandLineOptions::Parse(int argc, const char* const* argv, std::ostream& err) {
    const po::options_description description = Description();
    try {
        // parse_command_line throws on an unknown option, an option with no value, or a value that
        // does not convert to its declared type, such as "-a two"; its default style also accepts
        // an unambiguous prefix, so "--ty" means "--type".
        po::store(po::parse_command_line(argc, argv, description), map_);
        po::notify(map_);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so this handler must come before the next
        // one.
        throw;  // no fault of the command line
    } catch (const std::exception&) {
        // Every other parse failure gets this same message, whichever option caused it.
        err << "Unknown option " << std::endl;
        return false;
    }
    // Help wins over everything else, and a missing input also prints the usage: "-c 3" alone is
    // rejected this way.
    if (map_.count("help") || !map_.count("input")) {
        err << description << std::endl;
        return false;
    }
    if (map_.count("type")) {
        // Type() lowercases, so "JSON" passes; only a given value is checked, since the default
        // "xml" is valid.
        const std::string type = Type();
        if (type != "xml" && type != "json") {
            err << "Unknown input type (" << InputExcerpt(type) << ") this must be one of xml or json" << std::endl;
            return false;
        }
    }
    // Only the lower bound is checked here; the altruistic length is not checked at all until
    // CreateAlgorithmContext.
    if (map_.count("cycle") && Cycle() < 2) {
        err << "Invalid value for the maximum number of cycles, it must be greater than 1" << std::endl;
        return false;
    }
    return true;
}

std::string CommandLineOptions::Input() const { return map_["input"].as<std::string>(); }

std::string CommandLineOptions::Output() const {
    return map_.count("output") ? map_["output"].as<std::string>() : std::string();
}

// Unlike Type(), the format is returned as typed, so "PELTOV1" survives parsing and is rejected
// later by the context.
std::string CommandLineOptions::Format() const {
    return map_.count("format") ? map_["format"].as<std::string>() : std::string("peltov1");
}

std::string CommandLineOptions::Type() const {
    return map_.count("type") ? boost::algorithm::to_lower_copy(map_["type"].as<std::string>()) : std::string("xml");
}

int CommandLineOptions::Cycle() const { return map_.count("cycle") ? map_["cycle"].as<int>() : 3; }

int CommandLineOptions::Altruistic() const { return map_.count("altruistic") ? map_["altruistic"].as<int>() : 1; }

void CommandLineOptions::ApplyAltruistic(std::shared_ptr<AlgorithmContext> context) const {
    context->SetAltruisticChainLength(Altruistic());
}

// The chain length is applied first, so with both "-a 6" and a bad format the chain length's error
// is the one raised.
std::shared_ptr<AlgorithmContext> CommandLineOptions::CreateAlgorithmContext() const {
    auto context = std::make_shared<AlgorithmContext>();
    ApplyAltruistic(context);
    context->SetMaxCycleSize(Cycle());
    // The context's display type takes the command line's format (the version) and its display
    // format takes the type (xml or json).
    context->SetDisplayTypeFromString(Format());
    context->SetDisplayFormatFromString(Type());
    return context;
}

std::shared_ptr<DisplayContext> CommandLineOptions::CreateDisplayContext() const {
    auto display = std::make_shared<DisplayContext>();
    display->SetFormat(Type());
    display->version = Format();
    display->maxCycleSize = Cycle();
    display->chainLength = Altruistic();
    return display;
}
