// The per-entry dictionary must expand every template exactly as the
// library's own dictionary filled with the same calls, also when it is
// cleared and filled again, and when it grows while it is filled.

#include <gtest/gtest.h>

#include <ctemplate/template.h>

#include <functional>
#include <string>
#include <vector>

#include "report/CompactDictionary.h"

namespace {

// Fills either dictionary with the same calls.
struct Filler {
    std::function<void(ctemplate::TemplateDictionary*)> library;
    std::function<void(CompactDictionary*)> compact;
};

template <class Fill>
Filler Both(Fill fill) {
    return {[fill](ctemplate::TemplateDictionary* d) { fill(d); }, [fill](CompactDictionary* d) { fill(d); }};
}

std::string Expand(const std::string& key, const ctemplate::TemplateDictionaryInterface& dictionary) {
    std::string out;
    EXPECT_TRUE(ctemplate::ExpandTemplate(key, ctemplate::STRIP_WHITESPACE, &dictionary, &out)) << key;
    return out;
}

// Template keys of the cache, registered once for the process.
const char kInner[] = "compact_dictionary_test_inner";
const char kOther[] = "compact_dictionary_test_other";
const char kRow[] = "compact_dictionary_test_row";

void RegisterIncludes() {
    static const bool registered = [] {
        ctemplate::StringToTemplateCache(kInner, "[{{V}}|{{OUTER}}|{{#S}}<{{V}}>{{/S}}|{{#HIDDEN}}h{{/HIDDEN}}]",
                                         ctemplate::STRIP_WHITESPACE);
        ctemplate::StringToTemplateCache(kOther, "(other {{V}})", ctemplate::STRIP_WHITESPACE);
        ctemplate::StringToTemplateCache(
            kRow, "{{ID}}:{{#P}}{{D}}{{#Q}}{{D}}{{ID}}{{/Q}}{{#P_separator}},{{/P_separator}}{{/P}}{{BI_NEWLINE}}",
            ctemplate::STRIP_WHITESPACE);
        return true;
    }();
    (void)registered;
}

struct Case {
    const char* name;
    const char* text;
    Filler fill;
};

TEST(CompactDictionaryTest, ExpandsAsTheLibrarysDictionary) {
    RegisterIncludes();
    const std::vector<Case> cases = {
        {"values", "{{A}}|{{B}}|{{MISSING}}|{{BI_SPACE}}|{{BI_NEWLINE}}|{{#S}}{{A}}{{B}}{{/S}}", Both([](auto* d) {
             d->SetValue("A", "first");
             d->SetIntValue("B", -42);
             d->SetValue("A", "replaced");
             d->AddSectionDictionary("S")->SetValue("B", "own");
         })},
        {"sections",
         "{{#S}}{{V}}{{#T}}({{W}}{{V}}){{/T}}{{#S_separator}};{{/S_separator}}{{/S}}{{#NONE}}x{{/NONE}}"
         "{{#EMPTY}}e{{/EMPTY}}{{#SHOWN}}{{W}}{{/SHOWN}}",
         Both([](auto* d) {
             for (int i = 0; i < 3; ++i) {
                 auto* s = d->AddSectionDictionary("S");
                 s->SetIntValue("V", i);
                 if (i != 1) s->AddSectionDictionary("T")->SetValue("W", "w");
             }
             // T shown at the top is seen from every S that has none.
             d->AddSectionDictionary("T")->SetValue("W", "top");
             d->SetValueAndShowSection("W", "", "EMPTY");
             d->SetValueAndShowSection("W", "shown", "SHOWN");
         })},
        {"includes", "{{>INC}}{{#S}}{{>INC}}{{/S}}{{>NONE}}", Both([](auto* d) {
             d->SetValue("OUTER", "not seen in an include");
             d->SetValue("V", "outer");
             d->AddSectionDictionary("HIDDEN");
             auto* inner = d->AddIncludeDictionary("INC");
             inner->SetFilename(kInner);
             inner->SetValue("V", "1");
             inner->AddSectionDictionary("S")->SetValue("V", "a");
             inner->AddSectionDictionary("S");
             auto* other = d->AddIncludeDictionary("INC");
             other->SetFilename(kOther);
             other->SetValue("V", "2");
             d->AddSectionDictionary("S");
         })},
        {"rows", "{{#ROWS}}{{>ROW}}{{/ROWS}}", Both([](auto* d) {
             for (int id = 0; id < 40; ++id) {
                 auto* row = d->AddSectionDictionary("ROWS")->AddIncludeDictionary("ROW");
                 row->SetFilename(kRow);
                 row->SetIntValue("ID", id);
                 for (int p = 0; p < id % 4; ++p) {
                     auto* pair = row->AddSectionDictionary("P");
                     // Longer than the text buffer first holds: the buffer
                     // grows while pair and row are in use.
                     pair->SetValue("D", std::string(static_cast<size_t>(id * 37 + p), 'x'));
                     pair->SetValueAndShowSection("D", p == 1 ? "" : "q", "Q");
                 }
             }
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = std::string("compact_dictionary_test_") + c.name;
        ctemplate::StringToTemplateCache(key, c.text, ctemplate::STRIP_WHITESPACE);
        ctemplate::TemplateDictionary library("library");
        c.fill.library(&library);
        const std::string expected = Expand(key, library);
        ASSERT_FALSE(expected.empty());

        CompactDictionary compact;
        c.fill.compact(&compact);
        EXPECT_EQ(expected, Expand(key, compact));

        // Filled again after the other cases, with their records left
        // behind by Clear.
        for (const Case& other : cases) {
            compact.Clear();
            other.fill.compact(&compact);
        }
        compact.Clear();
        c.fill.compact(&compact);
        EXPECT_EQ(expected, Expand(key, compact));
    }
}

}  // namespace
