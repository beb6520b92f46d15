#ifndef KIDNEY_INPUT_EXCERPT_H
#define KIDNEY_INPUT_EXCERPT_H

#include <cstddef>
#include <string>
#include <string_view>

// A user's text as a message quotes it: whole up to kInputExcerptLength
// characters, else its first kInputExcerptLength characters, "..." and its
// length, "... (52428800 characters)".  A pool or a configuration file may
// hold a token of many megabytes, which a message would otherwise repeat on
// standard error and in the log.  Characters are those of UTF-8: a cut never
// splits one, and the length counts them.
constexpr std::size_t kInputExcerptLength = 100;

std::string InputExcerpt(std::string_view text);

#endif
