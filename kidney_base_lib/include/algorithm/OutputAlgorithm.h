#ifndef KIDNEY_OUTPUT_ALGORITHM_H
#define KIDNEY_OUTPUT_ALGORITHM_H

#include <memory>
#include <ostream>
#include <string>

#include "frame/Timeable.h"

class AlgorithmResultSet;
class DisplayContext;
class InputData;

// The top-level algorithm that a run executes and the output handlers
// render.  Set the timer and the input data, Run, then Display and
// GetResultSet.
class OutputAlgorithm : public Timeable {
public:
    OutputAlgorithm() = default;
    ~OutputAlgorithm() override = default;

    virtual void Run() = 0;
    virtual std::string Name() = 0;
    // The report: the template "main" expanded with the result.  Valid after Run.
    virtual std::string Display(std::shared_ptr<DisplayContext> displayContext) = 0;
    // The same text written to out.  An algorithm whose report is large
    // writes it as it is rendered; on an error out then holds part of it.
    virtual void DisplayTo(std::shared_ptr<DisplayContext> displayContext, std::ostream& out) {
        out << Display(std::move(displayContext));
    }
    virtual void SetInputData(std::shared_ptr<InputData> inputData) { inputData_ = std::move(inputData); }
    // Empty until set.
    virtual std::shared_ptr<InputData> GetInputData() const { return inputData_; }
    // The finished algorithms whose results are reported.  Valid after Run.
    virtual std::shared_ptr<AlgorithmResultSet> GetResultSet() = 0;

private:
    std::shared_ptr<InputData> inputData_;
};

#endif
