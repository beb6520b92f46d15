/*
 * Tests TemplateExpander. Expand appends a template's expansion to the caller's text, with each
 * line's surrounding whitespace and line breaks removed. A template, or an included template, that
 * does not expand raises KidneyException and leaves the text as it was.
 */
#include <gtest/gtest.h>

#include <ctemplate/template.h>

#include <fstream>
#include <string>

#include "frame/KidneyException.h"
#include "report/TemplateExpander.h"

namespace {

// Each test writes files of its own names: the template cache keeps a file
// once it is loaded, for the rest of the process.
std::string WriteTemplate(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "template_expander_" + name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before any expansion reads it.
    std::ofstream(path) << text;
    return path;
}

TEST(TemplateExpanderTest, ExpandAppendsTheStrippedExpansion) {
    // Only {{BI_NEWLINE}} survives as a line break: the spaces around each line and both written
    // newlines are stripped.
    const std::string path = WriteTemplate("good.tpl", "  <a>{{V:xml_escape}}</a>  \n  <b/>{{BI_NEWLINE}}\n");
    ctemplate::TemplateDictionary dictionary("test");
    dictionary.SetValue("V", "x<y");
    std::string output = "before:";
    TemplateExpander::Expand(path, dictionary, output);
    EXPECT_EQ("before:<a>x&lt;y</a><b/>\n", output);
}

TEST(TemplateExpanderTest, TemplateThatDoesNotParseIsAnErrorNamingIt) {
    const std::string path = WriteTemplate("broken.tpl", "<a>{{#S}}never closed</a>");
    ctemplate::TemplateDictionary dictionary("test");
    std::string output = "kept";
    try {
        TemplateExpander::Expand(path, dictionary, output);
        FAIL() << "no error";
    } catch (const KidneyException& e) {
        EXPECT_EQ("Cannot expand template file " + path, e.what());
    }
    // On failure the text is unchanged, not partly appended.
    EXPECT_EQ("kept", output);
    // Check reports the same unparsable file without a dictionary or an output.
    EXPECT_THROW(TemplateExpander::Check(path), KidneyException);
}

TEST(TemplateExpanderTest, BrokenIncludeMakesTheExpansionFail) {
    const std::string include = WriteTemplate("broken_include.tpl", "{{/S}}");
    const std::string main = WriteTemplate("main_with_include.tpl", "<a>{{>INC}}</a>");
    ctemplate::TemplateDictionary dictionary("test");
    // The INC section is expanded from the broken file, and its error fails the whole expansion
    // with nothing written.
    dictionary.AddIncludeDictionary("INC")->SetFilename(include);
    std::string output;
    EXPECT_THROW(TemplateExpander::Expand(main, dictionary, output), KidneyException);
    EXPECT_EQ("", output);
}

}  // namespace
