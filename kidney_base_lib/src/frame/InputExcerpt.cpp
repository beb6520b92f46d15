#include "frame/InputExcerpt.h"

namespace {

// A byte that continues a UTF-8 character (10xxxxxx).
bool Continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string InputExcerpt(std::string_view text) {
    if (text.size() <= kInputExcerptLength) {
        return std::string(text);  // no more bytes than the limit: no more characters either
    }
    std::size_t characters = 0;
    std::size_t cut = text.size();  // where the character after the excerpt starts
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (Continues(text[i])) continue;
        if (characters == kInputExcerptLength) cut = i;
        ++characters;
    }
    if (characters <= kInputExcerptLength) {
        return std::string(text);
    }
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(characters) + " characters)";
}
