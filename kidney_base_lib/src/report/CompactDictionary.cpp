/*
 * An arena-backed implementation of ctemplate's TemplateDictionaryInterface for one cycle entry.
 * Every nested section and include dictionary shares one Storage owned by the root. That Storage
 * holds all value and file-name text in one growing buffer, value and group records in vectors
 * linked by index, and child dictionaries in a deque reused after Clear. Lookups walk these linked
 * lists by name, and value and section lookups climb parent_ links. Clearing the root resets the
 * storage so the same memory serves the next entry. Names are kept by pointer, so their text must
 * outlive the dictionary's use.
 */
#include "report/CompactDictionary.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// GetValue falls back to these two names, answering a space and a newline when no dictionary sets
// them.
const ctemplate::StaticTemplateString kSpace = STS_INIT(kSpace, "BI_SPACE");
const ctemplate::StaticTemplateString kNewline = STS_INIT(kNewline, "BI_NEWLINE");

// Names are compared by their text, which is what the library's ids stand
// for (a hash of the text), without a call into the library for each id:
// the names are a few letters long and looked up for every row written.
inline bool SameName(const char* x, uint32_t size, const ctemplate::TemplateString& name) {
    if (size != name.size()) return false;
    const char* y = name.data();
    for (uint32_t i = 0; i < size; ++i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}

inline bool SameName(const ctemplate::TemplateString& a, const ctemplate::TemplateString& b) {
    // The sizes are compared first, so a longer string is never narrowed by the cast below.
    return a.size() == b.size() && SameName(a.data(), static_cast<uint32_t>(a.size()), b);
}

// Record sizes and offsets are 32 bits: one entry's dictionary is far
// smaller, and anything larger is an error rather than a wrap.
constexpr size_t kMaximum = std::numeric_limits<int32_t>::max();

// Any size above int32 max throws rather than wrapping. This keeps every offset, and every record
// index cast to int32_t, non-negative.
uint32_t Narrow(size_t value) {
    if (value > kMaximum) {
        throw std::length_error("Cycle entry dictionary too large");
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

// Everything the dictionary that was constructed holds for the entry.
struct CompactDictionary::Storage {
    // One value record, linked into its dictionary's list through next. The name is not copied; it
    // points at the caller's text.
    struct Value {
        const char* name;
        uint32_t nameSize;
        int32_t next;     // the dictionary's next value
        uint32_t offset;  // of the text in the buffer
        uint32_t size;
    };
    // One record per distinct section or include name in a dictionary. Its members are
    // dictionaries chained through nextMember_ from first to last.
    struct Group {
        const char* name;
        uint32_t nameSize;
        int32_t next;  // the dictionary's next section (or include)
        CompactDictionary* first;
        CompactDictionary* last;
    };

    // Appends the characters to the buffer; answers where they start.
    uint32_t Append(const char* data, size_t size) {
        // The offset is taken before appending. For example, textSize 10 and 5 characters return
        // 10 and leave textSize at 15. An empty append returns the current size and copies
        // nothing.
        const size_t offset = textSize;
        if (size > textCapacity - textSize) {
            Grow(data, size);
        } else if (size > 0) {
            std::memcpy(text.get() + offset, data, size);
            textSize += size;
        }
        return static_cast<uint32_t>(offset);
    }

    // Appends to a larger buffer (the characters may be in the old one).
    void Grow(const char* data, size_t size) {
        // The new capacity is at least the size needed, otherwise double the old capacity, with a
        // floor of 1024 and a cap at kMaximum. For example, a full 1024-byte buffer taking 10 more
        // grows to 2048.
        const size_t needed = Narrow(textSize + size);
        const size_t capacity =
            std::max<size_t>(needed, std::min<size_t>(std::max<size_t>(2 * textCapacity, 1024), kMaximum));
        std::unique_ptr<char[]> larger(new char[capacity]);
        if (textSize > 0) {
            std::memcpy(larger.get(), text.get(), textSize);
        }
        // The new characters are copied before the old buffer is released on the next line,
        // because data may point into that buffer.
        std::memcpy(larger.get() + textSize, data, size);
        text = std::move(larger);
        textCapacity = capacity;
        textSize = needed;
    }

    // The text of every value and file name, one after another.
    std::unique_ptr<char[]> text;
    size_t textSize = 0;
    size_t textCapacity = 0;
    std::vector<Value> values;
    std::vector<Group> groups;
    // The dictionaries handed out, the first `used` of them in use; a deque
    // never moves them as it grows.
    std::deque<CompactDictionary> dictionaries;
    size_t used = 0;
};

// The members of a section or include, in the order added.
class CompactDictionary::Members final : public ctemplate::TemplateDictionaryInterface::Iterator {
public:
    // Iterates by nextMember_ from the first member. A null first gives an empty iteration, which
    // is what an unknown name yields.
    explicit Members(const CompactDictionary* first) : next_(first) {}
    bool HasNext() const override { return next_ != nullptr; }
    const ctemplate::TemplateDictionaryInterface& Next() override {
        const CompactDictionary* member = next_;
        next_ = member->nextMember_;
        return *member;
    }

private:
    const CompactDictionary* next_;
};

// Only the root owns a Storage. storage_ points at it for the root and at the shared one for every
// child.
CompactDictionary::CompactDictionary() : owned_(std::make_unique<Storage>()), storage_(owned_.get()) {}

// A handed-out child uses its creator's storage and owns none.
CompactDictionary::CompactDictionary(Handout handout) : storage_(handout.storage_) {}

CompactDictionary::~CompactDictionary() = default;

// Only the root resets the shared storage. The buffer's and vectors' capacity is kept, so the next
// entry reuses that memory. A cleared child only forgets its own links.
void CompactDictionary::Clear() {
    nextMember_ = nullptr;
    firstValue_ = kNone;
    firstSection_ = kNone;
    firstInclude_ = kNone;
    hasFilename_ = false;
    if (owned_) {
        owned_->textSize = 0;
        owned_->values.clear();
        owned_->groups.clear();
        owned_->used = 0;
    }
}

// Dictionaries from earlier fills are reused before the deque grows. For example, after the root
// is cleared, used is 0, so the first child requested is dictionaries[0], cleared again.
CompactDictionary* CompactDictionary::NewChild(CompactDictionary* sectionParent) {
    Storage& storage = *storage_;
    if (storage.used == storage.dictionaries.size()) {
        storage.dictionaries.emplace_back(Handout(storage_));
    }
    CompactDictionary* child = &storage.dictionaries[storage.used++];
    child->Clear();
    // Only sections get a parent. Lookups from an include do not climb to the dictionary that
    // added it.
    child->parent_ = sectionParent;
    return child;
}

// The text is appended even when the name already exists. Overwriting leaves the old text in the
// buffer until the root is cleared; the record just points at the newer copy.
void CompactDictionary::SetValue(const ctemplate::TemplateString& variable, const ctemplate::TemplateString& value) {
    Storage& storage = *storage_;
    const uint32_t offset = storage.Append(value.data(), value.size());
    const uint32_t size = static_cast<uint32_t>(value.size());
    int32_t last = kNone;
    for (int32_t i = firstValue_; i != kNone; i = storage.values[i].next) {
        Storage::Value& existing = storage.values[i];
        if (SameName(existing.name, existing.nameSize, variable)) {
            existing.offset = offset;
            existing.size = size;
            return;
        }
        last = i;
    }
    // The index is taken before emplace_back, so it equals the new record's position. Links are
    // indices, which stay valid when the vector reallocates.
    const auto index = static_cast<int32_t>(Narrow(storage.values.size()));
    // Written field by field in place: a record built aside and copied in
    // costs a stalled load on every value.
    Storage::Value& added = storage.values.emplace_back();
    added.name = variable.data();
    added.nameSize = Narrow(variable.size());
    added.next = kNone;
    added.offset = offset;
    added.size = size;
    (last == kNone ? firstValue_ : storage.values[last].next) = index;
}

// 24 characters hold any 64-bit long with its sign.
void CompactDictionary::SetIntValue(const ctemplate::TemplateString& variable, long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    SetValue(variable, ctemplate::TemplateString(digits, static_cast<size_t>(end - digits)));
}

void CompactDictionary::SetValueAndShowSection(const ctemplate::TemplateString& variable,
                                               const ctemplate::TemplateString& value,
                                               const ctemplate::TemplateString& section) {
    // An empty value neither sets the variable nor shows the section. A non-empty one adds a new
    // member to the section on each call.
    if (value.empty()) {
        return;
    }
    AddSectionDictionary(section)->SetValue(variable, value);
}

// Answers the head of the named group's member chain, or null when no group has that name.
const CompactDictionary* CompactDictionary::Find(int32_t first, const ctemplate::TemplateString& name) const {
    const Storage& storage = *storage_;
    for (int32_t g = first; g != kNone; g = storage.groups[g].next) {
        const Storage::Group& group = storage.groups[g];
        if (SameName(group.name, group.nameSize, name)) return group.first;
    }
    return nullptr;
}

// Adding under an existing name appends a child to that group's chain, so repeated PAIRS sections
// keep the order in which they were added. A new name adds a group at the end of the list.
CompactDictionary* CompactDictionary::AddMember(int32_t& first, const ctemplate::TemplateString& name,
                                                CompactDictionary* sectionParent) {
    Storage& storage = *storage_;
    int32_t last = kNone;
    for (int32_t g = first; g != kNone; g = storage.groups[g].next) {
        Storage::Group& group = storage.groups[g];
        if (SameName(group.name, group.nameSize, name)) {
            CompactDictionary* child = NewChild(sectionParent);
            group.last->nextMember_ = child;
            group.last = child;
            return child;
        }
        last = g;
    }
    CompactDictionary* child = NewChild(sectionParent);
    const auto index = static_cast<int32_t>(Narrow(storage.groups.size()));
    // emplace_back may move the group records, which is why the link to this record is set through
    // an index rather than a reference.
    Storage::Group& added = storage.groups.emplace_back();
    added.name = name.data();
    added.nameSize = Narrow(name.size());
    added.next = kNone;
    added.first = child;
    added.last = child;
    (last == kNone ? first : storage.groups[last].next) = index;
    return child;
}

CompactDictionary* CompactDictionary::AddSectionDictionary(const ctemplate::TemplateString& section) {
    return AddMember(firstSection_, section, this);
}

CompactDictionary* CompactDictionary::AddIncludeDictionary(const ctemplate::TemplateString& include) {
    return AddMember(firstInclude_, include, nullptr);
}

// A NUL is appended after the name so GetIncludeTemplateName can return a C string into the
// buffer. The size excludes the NUL, and an offset is kept because Grow can move the buffer.
void CompactDictionary::SetFilename(const ctemplate::TemplateString& filename) {
    filenameOffset_ = storage_->Append(filename.data(), filename.size());
    filenameSize_ = static_cast<uint32_t>(filename.size());
    storage_->Append("", 1);
    hasFilename_ = true;
}

// Climbing parents means a section added to an enclosing section counts as shown inside a nested
// one.
const CompactDictionary* CompactDictionary::FindSection(const ctemplate::TemplateString& name) const {
    for (const CompactDictionary* d = this; d; d = d->parent_) {
        if (const CompactDictionary* member = Find(d->firstSection_, name)) return member;
    }
    return nullptr;
}

const CompactDictionary* CompactDictionary::FindInclude(const ctemplate::TemplateString& name) const {
    for (const CompactDictionary* d = this; d; d = d->parent_) {
        if (const CompactDictionary* member = Find(d->firstInclude_, name)) return member;
    }
    return nullptr;
}

// For example, a PAIRS member without ID answers its parent's ID. The returned text points into
// the buffer, so it is valid only until a growing append or a Clear.
ctemplate::TemplateString CompactDictionary::GetValue(const ctemplate::TemplateString& variable) const {
    const Storage& storage = *storage_;
    for (const CompactDictionary* d = this; d; d = d->parent_) {
        for (int32_t i = d->firstValue_; i != kNone; i = storage.values[i].next) {
            const Storage::Value& value = storage.values[i];
            if (SameName(value.name, value.nameSize, variable)) {
                return ctemplate::TemplateString(storage.text.get() + value.offset, value.size);
            }
        }
    }
    if (SameName(variable, kNewline)) return ctemplate::TemplateString("\n", 1);
    if (SameName(variable, kSpace)) return ctemplate::TemplateString(" ", 1);
    // A name set nowhere answers an empty string.
    return ctemplate::TemplateString("", 0);
}

bool CompactDictionary::IsHiddenSection(const ctemplate::TemplateString& name) const {
    return FindSection(name) == nullptr;
}

bool CompactDictionary::IsUnhiddenSection(const ctemplate::TemplateString& name) const {
    return FindSection(name) != nullptr;
}

bool CompactDictionary::IsHiddenTemplate(const ctemplate::TemplateString& name) const {
    return FindInclude(name) == nullptr;
}

// Walks dictnum members along the chain. For example, dictnum 2 answers the third member's file. A
// member without a file name answers an empty string, and a negative or out-of-range number
// answers null.
const char* CompactDictionary::GetIncludeTemplateName(const ctemplate::TemplateString& variable, int dictnum) const {
    const CompactDictionary* member = FindInclude(variable);
    for (int i = 0; member && i < dictnum; ++i) {
        member = member->nextMember_;
    }
    if (!member || dictnum < 0) {
        return nullptr;
    }
    return member->hasFilename_ ? storage_->text.get() + member->filenameOffset_ : "";
}

ctemplate::TemplateDictionaryInterface::Iterator* CompactDictionary::CreateTemplateIterator(
    const ctemplate::TemplateString& section) const {
    return new Members(FindInclude(section));
}

ctemplate::TemplateDictionaryInterface::Iterator* CompactDictionary::CreateSectionIterator(
    const ctemplate::TemplateString& section) const {
    return new Members(FindSection(section));
}

// Writes values first, then sections, then includes, each member nested one kIndent deeper. A
// value appears as "ID: >5<".
void CompactDictionary::DumpToString(std::string* out, int level) const {
    const Storage& storage = *storage_;
    const std::string indent(static_cast<size_t>(level), ' ');
    for (int32_t i = firstValue_; i != kNone; i = storage.values[i].next) {
        const Storage::Value& value = storage.values[i];
        *out += indent + std::string(value.name, value.nameSize) + ": >" +
                std::string(storage.text.get() + value.offset, value.size) + "<\n";
    }
    for (int32_t g = firstSection_; g != kNone; g = storage.groups[g].next) {
        const Storage::Group& group = storage.groups[g];
        for (const CompactDictionary* member = group.first; member; member = member->nextMember_) {
            *out += indent + "section " + std::string(group.name, group.nameSize) + " {\n";
            member->DumpToString(out, level + ctemplate::kIndent);
            *out += indent + "}\n";
        }
    }
    for (int32_t g = firstInclude_; g != kNone; g = storage.groups[g].next) {
        const Storage::Group& group = storage.groups[g];
        for (const CompactDictionary* member = group.first; member; member = member->nextMember_) {
            const std::string filename =
                member->hasFilename_ ? std::string(storage.text.get() + member->filenameOffset_, member->filenameSize_)
                                     : "";
            *out += indent + "include " + std::string(group.name, group.nameSize) + " (" + filename + ") {\n";
            member->DumpToString(out, level + ctemplate::kIndent);
            *out += indent + "}\n";
        }
    }
}
