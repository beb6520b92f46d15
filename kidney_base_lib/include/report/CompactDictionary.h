#ifndef KIDNEY_COMPACT_DICTIONARY_H
#define KIDNEY_COMPACT_DICTIONARY_H

#include <ctemplate/template.h>

#include <cstdint>
#include <memory>
#include <string>

// A template dictionary for one listed cycle, read by the template library
// exactly as a ctemplate::TemplateDictionary filled with the same calls
// (variables and sections are looked up in the enclosing sections too,
// includes see only their own; the library's global values BI_SPACE and
// BI_NEWLINE are answered), but cheap to fill and, after Clear, to fill
// again: a report lists millions of cycles one after another.
//
// The dictionary that was constructed holds everything of the entry in a few
// flat arrays that Clear keeps: the text of every value in one buffer, the
// values and the section and include groups as records linked by index, and
// the dictionaries it hands out side by side, reused from one entry to the
// next.  A dictionary handed out stays where it is until the owner is
// destroyed; the buffer and the records may grow while they are filled, which
// must therefore be done before the expansion reads them.
//
// Variable, section and include names must outlive the dictionary (the
// models use static names).
class CompactDictionary : public ctemplate::TemplateDictionaryInterface {
private:
    struct Storage;
    // What only the owner of the storage can give: a dictionary of its own.
    class Handout {
        friend class CompactDictionary;
        explicit Handout(Storage* storage) : storage_(storage) {}
        Storage* storage_;
    };

public:
    CompactDictionary();
    explicit CompactDictionary(Handout handout);
    ~CompactDictionary() override;
    CompactDictionary(const CompactDictionary&) = delete;
    CompactDictionary& operator=(const CompactDictionary&) = delete;

    // Forgets every value, section and include, and on the dictionary that
    // was constructed every dictionary handed out; the memory is kept.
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

    static constexpr int32_t kNone = -1;

    CompactDictionary* NewChild(CompactDictionary* sectionParent);
    // The first member of the group of that name in the list starting at
    // `first`, or null.
    const CompactDictionary* Find(int32_t first, const ctemplate::TemplateString& name) const;
    // Appends a new member to the group of that name in the list starting at
    // `first`, adding the group when there is none.
    CompactDictionary* AddMember(int32_t& first, const ctemplate::TemplateString& name,
                                 CompactDictionary* sectionParent);
    // The first member of the section (or include) of that name here or in
    // an enclosing section, or null.
    const CompactDictionary* FindSection(const ctemplate::TemplateString& name) const;
    const CompactDictionary* FindInclude(const ctemplate::TemplateString& name) const;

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

    // Set only on the dictionary that was constructed.
    std::unique_ptr<Storage> owned_;
    Storage* storage_;
    const CompactDictionary* parent_ = nullptr;      // the enclosing section's, for lookups
    const CompactDictionary* nextMember_ = nullptr;  // in the same section or include
    // Heads of this dictionary's lists of records.
    int32_t firstValue_ = kNone;
    int32_t firstSection_ = kNone;
    int32_t firstInclude_ = kNone;
    // The include's file name in the text buffer, followed by a NUL.
    uint32_t filenameOffset_ = 0;
    uint32_t filenameSize_ = 0;
    bool hasFilename_ = false;
};

#endif
