#ifndef KIDNEY_COMPACT_DICTIONARY_H
#define KIDNEY_COMPACT_DICTIONARY_H

#include <ctemplate/template.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A template dictionary for one listed cycle, read by the template library
// exactly as a ctemplate::TemplateDictionary filled with the same calls
// (variables and sections are looked up in the enclosing sections too,
// includes see only their own; the library's global values BI_SPACE and
// BI_NEWLINE are answered), but cheap to fill and, after Clear, to fill
// again: a report lists millions of cycles one after another.
//
// Variable, section and include names must outlive the dictionary (the
// models use static names).
class CompactDictionary : public ctemplate::TemplateDictionaryInterface {
public:
    CompactDictionary();
    ~CompactDictionary() override;
    CompactDictionary(const CompactDictionary&) = delete;
    CompactDictionary& operator=(const CompactDictionary&) = delete;

    // Forgets every value, section and include; the memory is kept.
    void Clear();

    void SetValue(const ctemplate::TemplateString& variable, const ctemplate::TemplateString& value);
    void SetIntValue(const ctemplate::TemplateString& variable, long value);
    // Adds the section with the variable set, unless the value is empty.
    void SetValueAndShowSection(const ctemplate::TemplateString& variable, const ctemplate::TemplateString& value,
                                const ctemplate::TemplateString& section);
    CompactDictionary* AddSectionDictionary(const ctemplate::TemplateString& section);
    CompactDictionary* AddIncludeDictionary(const ctemplate::TemplateString& include);
    void SetFilename(const ctemplate::TemplateString& filename);

private:
    class Members;
    struct Group {
        ctemplate::TemplateString name;
        std::vector<CompactDictionary*> members;
    };

    CompactDictionary* NewChild(CompactDictionary* sectionParent);
    // The group of that name among the first `count`.
    static const Group* Find(const std::vector<Group>& groups, size_t count, const ctemplate::TemplateString& name);
    // The group of that name, added (reusing a group left by Clear) when
    // there is none.
    static Group* FindOrAdd(std::vector<Group>& groups, size_t& count, const ctemplate::TemplateString& name);
    // The section (or include) of that name here or in an enclosing section.
    const Group* FindSection(const ctemplate::TemplateString& name) const;
    const Group* FindInclude(const ctemplate::TemplateString& name) const;

    ctemplate::TemplateString GetValue(const ctemplate::TemplateString& variable) const override;
    bool IsHiddenSection(const ctemplate::TemplateString& name) const override;
    bool IsUnhiddenSection(const ctemplate::TemplateString& name) const override;
    bool IsHiddenTemplate(const ctemplate::TemplateString& name) const override;
    const char* GetIncludeTemplateName(const ctemplate::TemplateString& variable, int dictnum) const override;
    ctemplate::TemplateDictionaryInterface::Iterator* CreateTemplateIterator(
        const ctemplate::TemplateString& section) const override;
    ctemplate::TemplateDictionaryInterface::Iterator* CreateSectionIterator(
        const ctemplate::TemplateString& section) const override;
    void DumpToString(std::string* out, int level) const override;

    CompactDictionary* top_;
    CompactDictionary* parent_ = nullptr;  // the enclosing section's, for lookups
    std::vector<std::pair<ctemplate::TemplateString, std::string>> values_;
    size_t valueCount_ = 0;
    // Only the first sectionCount_ and includeCount_ groups are in use: the
    // others, left by Clear, keep their memory for the next entry.
    std::vector<Group> sections_;
    size_t sectionCount_ = 0;
    std::vector<Group> includes_;
    size_t includeCount_ = 0;
    std::string filename_;
    // Held by the top dictionary: every dictionary below it, reused.
    std::vector<std::unique_ptr<CompactDictionary>> pool_;
    size_t used_ = 0;
};

#endif
