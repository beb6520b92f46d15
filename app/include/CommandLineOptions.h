#ifndef KIDNEY_COMMAND_LINE_OPTIONS_H
#define KIDNEY_COMMAND_LINE_OPTIONS_H

#include <boost/program_options.hpp>

#include <memory>
#include <string>

class AlgorithmContext;
class DisplayContext;

// The parsed command line.  Parse checks it; every getter looks its option up
// again and supplies the default when the option is absent.
class CommandLineOptions {
public:
    // Writes its messages to the given stream (standard error in the program).
    // Returns false when the run must not go on: help asked for, "input"
    // missing, or a rejected option or value.
    bool Parse(int argc, const char* const* argv, std::ostream& err);
    bool Parse(int argc, const char* const* argv);

    std::string Input() const;   // requires "input"
    std::string Output() const;  // "" for standard output
    std::string Format() const;  // report version, unchanged; "peltov1"
    std::string Type() const;    // report format, lower-cased; "xml"
    int Cycle() const;           // 3
    int Altruistic() const;      // 1

    // Sets the chain length (1 when absent); raises outside 0 to 5.
    void ApplyAltruistic(std::shared_ptr<AlgorithmContext> context) const;
    std::shared_ptr<AlgorithmContext> CreateAlgorithmContext() const;
    std::shared_ptr<DisplayContext> CreateDisplayContext() const;

private:
    boost::program_options::variables_map map_;
};

#endif
