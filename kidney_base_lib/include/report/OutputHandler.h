#ifndef KIDNEY_OUTPUT_HANDLER_H
#define KIDNEY_OUTPUT_HANDLER_H

#include <memory>
#include <ostream>
#include <string>

class DisplayContext;
class OutputAlgorithm;

// Writes the report of a finished run to its destination.  The handler
// renders nothing itself: it asks the algorithm for its text
// (OutputAlgorithm::Display or DisplayTo with the display context) and writes that text
// unchanged, without a line end of its own.  Made by OutputHandlerFactory
// with the display context; the run sequence sets the algorithm once it has
// run and then calls Output, which may be called again.
class OutputHandler {
public:
    OutputHandler() = default;
    virtual ~OutputHandler() = default;
    OutputHandler(const OutputHandler&) = delete;
    OutputHandler& operator=(const OutputHandler&) = delete;

    // Raises when the algorithm is not set, and passes rendering errors on.
    virtual void Output() = 0;
    virtual void SetAlgorithm(std::shared_ptr<OutputAlgorithm> algorithm) { algorithm_ = std::move(algorithm); }
    virtual std::shared_ptr<OutputAlgorithm> GetAlgorithm() const { return algorithm_; }
    virtual void SetDisplayContext(std::shared_ptr<DisplayContext> context) { displayContext_ = std::move(context); }
    virtual std::shared_ptr<DisplayContext> GetDisplayContext() const { return displayContext_; }

protected:
    // The algorithm's report text.
    std::string Render(const char* caller) const;
    // The same text written to out as it is rendered.
    void RenderTo(const char* caller, std::ostream& out) const;

private:
    void RequireAlgorithm(const char* caller) const;

    std::shared_ptr<OutputAlgorithm> algorithm_;
    std::shared_ptr<DisplayContext> displayContext_;
};

#endif
