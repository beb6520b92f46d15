#ifndef KIDNEY_REPORT_TEXT_H
#define KIDNEY_REPORT_TEXT_H

#include <string>

// Free text bound for a report, such as a criterion's description, which a
// script writes and which can hold any byte.  The templates escape markup and
// quotes; what no escaping can make valid in XML 1.0 or JSON is replaced here,
// the same way for every format.
class ReportText {
public:
    // A copy of the text in which a control character other than tab, line
    // feed and carriage return becomes a blank, and every byte that is not
    // part of a valid UTF-8 sequence, as well as U+FFFE and U+FFFF, becomes
    // U+FFFD.  Valid UTF-8 text without such characters is returned unchanged.
    static std::string Clean(const std::string& text);
};

#endif
