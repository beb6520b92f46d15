#include "StreamMessageHandler.h"

StreamMessageHandler::StreamMessageHandler(std::ostream* out) : out_(out) {
    const int level = out_ ? 1 : 0;
    setLogLevel(level);
    for (int which = 0; which < 4; ++which) {
        setLogLevel(which, level);
    }
}

int StreamMessageHandler::print() {
    if (out_) {
        *out_ << messageBuffer() << '\n';
    }
    return 0;
}

CoinMessageHandler* StreamMessageHandler::clone() const { return new StreamMessageHandler(*this); }
