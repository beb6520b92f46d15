#include "report/TemplateExpander.h"

#include <ctemplate/template.h>
#include <ctemplate/template_cache.h>

#include <fstream>
#include <unordered_set>

#include "frame/CheckedRead.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "report/TextBlocks.h"

namespace {

// The files this process has handed to the process-wide cache.  It takes no
// lock: the cycle listing renders on several threads, but each of them
// expands through its own copy of the cache (CycleListingDictionary), which
// this set does not concern; the process-wide cache, and this set, are used
// by the one thread that renders the rest of the report.
std::unordered_set<std::string> loaded;

}  // namespace

void TemplateExpander::Fail(SourcePlace where, const std::string& path) {
    RaiseAt(where, "Cannot expand template file " + path);
}

void TemplateExpander::Load(const std::string& path, ctemplate::TemplateCache* cache) {
    ctemplate::TemplateCache* shared = ctemplate::mutable_default_template_cache();
    if (cache == nullptr) cache = shared;
    if (cache == shared && loaded.count(path) == 0) {
        // The file is read here and handed over as text: the library reads
        // as many bytes as the file's size claims (none from a file that
        // reports no size) and cannot tell a failed read from a missing file.
        std::ifstream in(path, std::ios::binary);
        if (!in.is_open()) Fail(KHERE, path);
        std::string text;
        try {
            text = CheckedRead::ReadAll(in);
        } catch (const std::ios_base::failure& failure) {
            RaiseAt(KHERE, CheckedRead::Message("Cannot read template file " + path, failure));
        }
        // Includes find the template under its path, the key it is cached by.
        if (!cache->StringToTemplateCache(path, text, ctemplate::STRIP_WHITESPACE)) Fail(KHERE, path);
        loaded.insert(path);
    } else if (!cache->LoadTemplate(path, ctemplate::STRIP_WHITESPACE)) {
        Fail(KHERE, path);
    }
}

void TemplateExpander::Check(const std::string& path) { Load(path, nullptr); }

void TemplateExpander::Expand(const std::string& path, const ctemplate::TemplateDictionaryInterface& dictionary,
                              std::string& output) {
    TextBlocks text;
    ExpandInto(path, dictionary, text);
    text.AppendTo(output);
}

void TemplateExpander::ExpandInto(const std::string& path, const ctemplate::TemplateDictionaryInterface& dictionary,
                                  ctemplate::ExpandEmitter& emitter, ctemplate::TemplateCache* cache) {
    if (!cache) cache = ctemplate::mutable_default_template_cache();
    Load(path, cache);
    if (!cache->ExpandWithData(path, ctemplate::STRIP_WHITESPACE, &dictionary, nullptr, &emitter)) {
        Fail(KHERE, path);
    }
}
