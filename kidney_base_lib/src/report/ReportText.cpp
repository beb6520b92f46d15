/*
 * Makes report text fit for XML. Printable ASCII, tab, newline and carriage return are kept, and
 * other control bytes become spaces. Well-formed UTF-8 sequences are copied, while invalid bytes
 * and U+FFFE or U+FFFF become U+FFFD.
 */
#include "report/ReportText.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence that starts at text[i], or 0 when the
// bytes there do not form one (overlong forms and surrogates included).
size_t SequenceLength(const std::string& text, size_t i) {
    // Reading past the end yields 0, which fails every continuation test, so a sequence cut off at
    // the end of the text has length 0.
    const auto at = [&text](size_t k) -> unsigned char { return k < text.size() ? text[k] : 0; };
    const unsigned char c = at(i);
    if (c < 0x80) {
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) {
        return IsContinuation(at(i + 1)) ? 2 : 0;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        // The narrowed second-byte ranges reject overlong forms after E0 and F0, surrogates after
        // ED, and values above U+10FFFF after F4; for example, E0 80 80 fails because 0x80 is
        // below 0xA0.
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
        const unsigned char c1 = at(i + 1);
        return c1 >= lo && c1 <= hi && IsContinuation(at(i + 2)) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        const unsigned char c1 = at(i + 1);
        return c1 >= lo && c1 <= hi && IsContinuation(at(i + 2)) && IsContinuation(at(i + 3)) ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::string ReportText::Clean(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = text[i];
        if (c >= 0x20 && c < 0x80) {
            clean += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c < 0x20) {
            clean += c == '\t' || c == '\n' || c == '\r' ? static_cast<char>(c) : ' ';
            ++i;
            continue;
        }
        const size_t length = SequenceLength(text, i);
        // U+FFFE and U+FFFF are not characters of XML.
        const bool nonCharacter = length == 3 && c == 0xEF && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                                  static_cast<unsigned char>(text[i + 2]) >= 0xBE;
        if (length == 0 || nonCharacter) {
            clean += kReplacement;
            // An invalid lead byte consumes only itself, so the next byte is examined afresh; for
            // example, C3 41 gives U+FFFD and then 'A'.
            i += length == 0 ? 1 : length;
        } else {
            clean.append(text, i, length);
            i += length;
        }
    }
    return clean;
}
