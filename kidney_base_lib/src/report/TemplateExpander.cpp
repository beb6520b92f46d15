#include "report/TemplateExpander.h"

#include <ctemplate/template.h>

#include "frame/KidneyException.h"
#include "frame/Log.h"

void TemplateExpander::Fail(const std::string& path) {
    const std::string message = "Cannot expand template file " + path;
    KLOG(ERROR) << message;
    throw KidneyException(message);
}

void TemplateExpander::Check(const std::string& path) {
    if (!ctemplate::mutable_default_template_cache()->LoadTemplate(path, ctemplate::STRIP_WHITESPACE)) {
        Fail(path);
    }
}

void TemplateExpander::Expand(const std::string& path, const ctemplate::TemplateDictionary& dictionary,
                              std::string& output) {
    Check(path);
    std::string text;
    if (!ctemplate::ExpandTemplate(path, ctemplate::STRIP_WHITESPACE, &dictionary, &text)) {
        Fail(path);
    }
    output += text;
}
