/*
 * Collects emitted text in a 64 KiB buffer and writes it to the stream in large blocks. The caller
 * must call Flush for the remainder, because destruction writes nothing.
 */
#include "report/StreamEmitter.h"

#include <cstring>

namespace {

constexpr size_t kBufferSize = size_t{1} << 16;

}  // namespace

StreamEmitter::StreamEmitter(std::ostream& out) : out_(out) { buffer_.reserve(kBufferSize); }

StreamEmitter::~StreamEmitter() = default;

void StreamEmitter::Emit(char c) { Emit(&c, 1); }

void StreamEmitter::Emit(const std::string& s) { Emit(s.data(), s.size()); }

void StreamEmitter::Emit(const char* s) { Emit(s, std::strlen(s)); }

void StreamEmitter::Emit(const char* s, size_t length) {
    // Buffered text goes out first, so a piece larger than the buffer written straight to the
    // stream stays in order.
    if (buffer_.size() + length > kBufferSize) {
        Flush();
        if (length > kBufferSize) {
            out_.write(s, static_cast<std::streamsize>(length));
            return;
        }
    }
    buffer_.append(s, length);
}

void StreamEmitter::Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
}
