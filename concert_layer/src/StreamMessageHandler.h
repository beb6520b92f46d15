#ifndef STREAM_MESSAGE_HANDLER_H
#define STREAM_MESSAGE_HANDLER_H

#include <ostream>

#include "CoinMessageHandler.hpp"

// Sends the COIN-OR solvers' messages to a C++ stream instead of standard
// output.  Without a stream it drops them (log level 0 everywhere).
class StreamMessageHandler : public CoinMessageHandler {
public:
    // out may be null: silent.  The stream must outlive the handler.
    explicit StreamMessageHandler(std::ostream* out);

    int print() override;
    CoinMessageHandler* clone() const override;

private:
    std::ostream* out_;
};

#endif
