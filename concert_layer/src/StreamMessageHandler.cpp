/*
 * Writes each COIN-OR message line to an optional stream. With no stream, the log levels are set
 * to 0.
 */
#include "StreamMessageHandler.h"

#include "coin/CoinQuiet.h"

StreamMessageHandler::StreamMessageHandler(std::ostream* out) : out_(out) { CoinQuiet::SetLevels(*this, out_ ? 1 : 0); }

int StreamMessageHandler::print() {
    if (out_) {
        *out_ << messageBuffer() << '\n';
    }
    return 0;
}

CoinMessageHandler* StreamMessageHandler::clone() const { return new StreamMessageHandler(*this); }
