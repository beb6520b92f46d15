/*
 * Normalises display settings and resolves template files. The format is lowercased and the
 * templates directory loses one trailing slash. TemplatePath can then join directory, version,
 * name and format with single slashes and check that the file exists.
 */
#include "DisplayContext.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

#include "KidneyException.h"
#include "Log.h"

void DisplayContext::SetFormat(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    format = std::move(text);
}

void DisplayContext::SetTemplatesDir(std::string dir) {
    // Only one slash is dropped, so "dir//" becomes "dir/".
    if (!dir.empty() && dir.back() == '/') {
        dir.pop_back();
    }
    templatesDir = std::move(dir);
}

std::string DisplayContext::TemplatePath(const std::string& name) const {
    const std::string path = templatesDir + "/" + version + "/" + name + "." + format + ".tpl";
    struct stat info;
    // Any stat failure, not only a missing file, is logged and thrown as a missing template.
    if (stat(path.c_str(), &info) != 0) {
        const std::string message = "Cannot find template file for " + path;
        KLOG(ERROR) << message;
        throw KidneyException(message);
    }
    return path;
}
