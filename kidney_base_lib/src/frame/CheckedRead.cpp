#include "frame/CheckedRead.h"

void CheckedRead::RaiseOnFailure(std::istream& in) { in.exceptions(in.exceptions() | std::ios::badbit); }

std::string CheckedRead::ReadAll(std::istream& in) {
    // The buffer is read directly: its exceptions pass through, where the
    // stream's own reads (and JsonCpp's parseFromStream) would swallow them.
    std::string text;
    char chunk[1 << 16];
    std::streambuf* buffer = in.rdbuf();
    for (std::streamsize got; (got = buffer->sgetn(chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

std::string CheckedRead::Message(const std::string& what, const std::ios_base::failure& failure) {
    return what + ": " + failure.code().message();
}
