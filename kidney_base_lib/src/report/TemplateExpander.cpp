#include "report/TemplateExpander.h"

#include <ctemplate/template.h>
#include <ctemplate/template_cache.h>

#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "report/TextBlocks.h"

void TemplateExpander::Fail(SourcePlace where, const std::string& path) {
    RaiseAt(where, "Cannot expand template file " + path);
}

void TemplateExpander::Check(const std::string& path) {
    if (!ctemplate::mutable_default_template_cache()->LoadTemplate(path, ctemplate::STRIP_WHITESPACE)) {
        Fail(KHERE, path);
    }
}

void TemplateExpander::Expand(const std::string& path, const ctemplate::TemplateDictionaryInterface& dictionary,
                              std::string& output) {
    TextBlocks text;
    ExpandInto(path, dictionary, text);
    text.AppendTo(output);
}

void TemplateExpander::ExpandInto(const std::string& path, const ctemplate::TemplateDictionaryInterface& dictionary,
                                  ctemplate::ExpandEmitter& emitter, ctemplate::TemplateCache* cache) {
    if (!cache) cache = ctemplate::mutable_default_template_cache();
    if (!cache->LoadTemplate(path, ctemplate::STRIP_WHITESPACE)) {
        Fail(KHERE, path);
    }
    if (!cache->ExpandWithData(path, ctemplate::STRIP_WHITESPACE, &dictionary, nullptr, &emitter)) {
        Fail(KHERE, path);
    }
}
