#ifndef KIDNEY_TEMPLATE_EXPANDER_H
#define KIDNEY_TEMPLATE_EXPANDER_H

#include <string>

#include "frame/SourcePlace.h"

namespace ctemplate {
class ExpandEmitter;
class TemplateCache;
class TemplateDictionaryInterface;
}

// Expands the report's template files through the template library's
// process-wide cache, always with whitespace stripping.  A template file that
// exists but cannot be read ("Cannot read template file <path>: <reason>"),
// loaded or expanded is an error naming the file, never an empty or partial
// text.  (A missing file is reported earlier, by DisplayContext::TemplatePath.)
class TemplateExpander {
public:
    // Loads the file into the cache (a cheap lookup once it is there); raises
    // "Cannot expand template file <path>" when it does not parse.  Called
    // for every file a dictionary includes, so that a broken include is named.
    static void Check(const std::string& path);

    // Appends the expansion of the file with the dictionary to output; on
    // failure output is left as it was and the error above is raised.
    static void Expand(const std::string& path, const ctemplate::TemplateDictionaryInterface& dictionary,
                       std::string& output);
    // The same into an emitter, which keeps whatever was emitted before a
    // failure; through `cache` when given (a clone of the process-wide
    // cache: threads expanding at once each need their own, the cache locks
    // itself for every include).
    static void ExpandInto(const std::string& path, const ctemplate::TemplateDictionaryInterface& dictionary,
                           ctemplate::ExpandEmitter& emitter, ctemplate::TemplateCache* cache = nullptr);

private:
    // Puts the file into the cache unless it is there.  The process-wide
    // cache gets the text read here, once per file; a clone of it holds what
    // the process-wide cache held when it was made.
    static void Load(const std::string& path, ctemplate::TemplateCache* cache);
    [[noreturn]] static void Fail(SourcePlace where, const std::string& path);
};

#endif
