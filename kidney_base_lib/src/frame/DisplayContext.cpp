/*
 * Holds where display templates live and which format they use, and builds each template's path as
 * dir/version/name.format.tpl, raising when that file does not exist.
 */
#include "frame/DisplayContext.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <sys/stat.h>

#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

// Lower-cased so that "HTML" and "html" pick the same template files.
void DisplayContext::SetFormat(std::string text) { format = boost::algorithm::to_lower_copy(text); }

void DisplayContext::SetTemplatesDir(std::string dir) {
    // Only one trailing slash is dropped, since TemplateFile adds its own: "t/" gives
    // "t/v/main.html.tpl" rather than "t//v/main.html.tpl".
    if (!dir.empty() && dir.back() == '/') {
        dir.pop_back();
    }
    templatesDir = std::move(dir);
}

const char* const DisplayContext::kTemplateNames[5] = {"main", "all_cycles", "basic_cycle_info", "full_cycle_info",
                                                       "result"};

std::string DisplayContext::TemplateFile(const std::string& name) const {
    return templatesDir + "/" + version + "/" + name + "." + format + ".tpl";
}

std::string DisplayContext::TemplatePath(const std::string& name) const {
    const std::string path = TemplateFile(name);
    struct stat info;
    // Any stat failure, such as a missing directory, raises with the full path.
    if (stat(path.c_str(), &info) != 0) {
        KRAISE("Cannot find template file for " + path);
    }
    return path;
}
