#include "report/CompactDictionary.h"

#include <charconv>

namespace {

const ctemplate::StaticTemplateString kSpace = STS_INIT(kSpace, "BI_SPACE");
const ctemplate::StaticTemplateString kNewline = STS_INIT(kNewline, "BI_NEWLINE");

// Names are compared by their text, which is what the library's ids stand
// for (a hash of the text), without a call into the library for each id:
// the names are a few letters long and looked up for every row written.
inline bool SameName(const ctemplate::TemplateString& a, const ctemplate::TemplateString& b) {
    if (a.size() != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    for (size_t i = 0, n = a.size(); i < n; ++i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}

}  // namespace

// The members of a section or include, in the order added.
class CompactDictionary::Members : public ctemplate::TemplateDictionaryInterface::Iterator {
public:
    explicit Members(const std::vector<CompactDictionary*>* members) : members_(members) {}
    bool HasNext() const override { return members_ && next_ < members_->size(); }
    const ctemplate::TemplateDictionaryInterface& Next() override { return *(*members_)[next_++]; }

private:
    const std::vector<CompactDictionary*>* members_;
    size_t next_ = 0;
};

CompactDictionary::CompactDictionary() : top_(this) {}

CompactDictionary::~CompactDictionary() = default;

void CompactDictionary::Clear() {
    valueCount_ = 0;
    sectionCount_ = 0;
    includeCount_ = 0;
    filename_.clear();
    used_ = 0;
}

CompactDictionary* CompactDictionary::NewChild(CompactDictionary* sectionParent) {
    if (top_->used_ == top_->pool_.size()) {
        top_->pool_.push_back(std::make_unique<CompactDictionary>());
    }
    CompactDictionary* child = top_->pool_[top_->used_++].get();
    child->Clear();
    child->top_ = top_;
    child->parent_ = sectionParent;
    return child;
}

void CompactDictionary::SetValue(const ctemplate::TemplateString& variable, const ctemplate::TemplateString& value) {
    for (size_t i = 0; i < valueCount_; ++i) {
        if (SameName(values_[i].first, variable)) {
            values_[i].second.assign(value.data(), value.size());
            return;
        }
    }
    if (valueCount_ == values_.size()) {
        values_.emplace_back(variable, std::string());
    }
    values_[valueCount_].first = variable;
    values_[valueCount_].second.assign(value.data(), value.size());
    ++valueCount_;
}

void CompactDictionary::SetIntValue(const ctemplate::TemplateString& variable, long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    SetValue(variable, ctemplate::TemplateString(digits, static_cast<size_t>(end - digits)));
}

void CompactDictionary::SetValueAndShowSection(const ctemplate::TemplateString& variable,
                                               const ctemplate::TemplateString& value,
                                               const ctemplate::TemplateString& section) {
    if (value.empty()) {
        return;
    }
    AddSectionDictionary(section)->SetValue(variable, value);
}

const CompactDictionary::Group* CompactDictionary::Find(const std::vector<Group>& groups, size_t count,
                                                        const ctemplate::TemplateString& name) {
    for (size_t i = 0; i < count; ++i) {
        if (SameName(groups[i].name, name)) return &groups[i];
    }
    return nullptr;
}

CompactDictionary::Group* CompactDictionary::FindOrAdd(std::vector<Group>& groups, size_t& count,
                                                       const ctemplate::TemplateString& name) {
    for (size_t i = 0; i < count; ++i) {
        if (SameName(groups[i].name, name)) return &groups[i];
    }
    if (count == groups.size()) {
        groups.push_back({name, {}});
    } else {
        groups[count].name = name;
        groups[count].members.clear();
    }
    return &groups[count++];
}

CompactDictionary* CompactDictionary::AddSectionDictionary(const ctemplate::TemplateString& section) {
    Group* group = FindOrAdd(sections_, sectionCount_, section);
    CompactDictionary* child = NewChild(this);
    group->members.push_back(child);
    return child;
}

CompactDictionary* CompactDictionary::AddIncludeDictionary(const ctemplate::TemplateString& include) {
    Group* group = FindOrAdd(includes_, includeCount_, include);
    CompactDictionary* child = NewChild(nullptr);
    group->members.push_back(child);
    return child;
}

void CompactDictionary::SetFilename(const ctemplate::TemplateString& filename) {
    filename_.assign(filename.data(), filename.size());
}

const CompactDictionary::Group* CompactDictionary::FindSection(const ctemplate::TemplateString& name) const {
    for (const CompactDictionary* d = this; d; d = d->parent_) {
        if (const Group* group = Find(d->sections_, d->sectionCount_, name)) return group;
    }
    return nullptr;
}

const CompactDictionary::Group* CompactDictionary::FindInclude(const ctemplate::TemplateString& name) const {
    for (const CompactDictionary* d = this; d; d = d->parent_) {
        if (const Group* group = Find(d->includes_, d->includeCount_, name)) return group;
    }
    return nullptr;
}

ctemplate::TemplateString CompactDictionary::GetValue(const ctemplate::TemplateString& variable) const {
    for (const CompactDictionary* d = this; d; d = d->parent_) {
        for (size_t i = 0; i < d->valueCount_; ++i) {
            if (SameName(d->values_[i].first, variable)) {
                return ctemplate::TemplateString(d->values_[i].second.data(), d->values_[i].second.size());
            }
        }
    }
    if (SameName(variable, kNewline)) return ctemplate::TemplateString("\n", 1);
    if (SameName(variable, kSpace)) return ctemplate::TemplateString(" ", 1);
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

const char* CompactDictionary::GetIncludeTemplateName(const ctemplate::TemplateString& variable, int dictnum) const {
    const Group* group = FindInclude(variable);
    if (!group || dictnum < 0 || static_cast<size_t>(dictnum) >= group->members.size()) {
        return nullptr;
    }
    return group->members[dictnum]->filename_.c_str();
}

ctemplate::TemplateDictionaryInterface::Iterator* CompactDictionary::CreateTemplateIterator(
    const ctemplate::TemplateString& section) const {
    const Group* group = FindInclude(section);
    return new Members(group ? &group->members : nullptr);
}

ctemplate::TemplateDictionaryInterface::Iterator* CompactDictionary::CreateSectionIterator(
    const ctemplate::TemplateString& section) const {
    const Group* group = FindSection(section);
    return new Members(group ? &group->members : nullptr);
}

void CompactDictionary::DumpToString(std::string* out, int level) const {
    const std::string indent(static_cast<size_t>(level), ' ');
    for (size_t i = 0; i < valueCount_; ++i) {
        *out += indent + std::string(values_[i].first.data(), values_[i].first.size()) + ": >" + values_[i].second +
                "<\n";
    }
    for (size_t g = 0; g < sectionCount_; ++g) {
        const Group& group = sections_[g];
        for (const auto* member : group.members) {
            *out += indent + "section " + std::string(group.name.data(), group.name.size()) + " {\n";
            member->DumpToString(out, level + ctemplate::kIndent);
            *out += indent + "}\n";
        }
    }
    for (size_t g = 0; g < includeCount_; ++g) {
        const Group& group = includes_[g];
        for (const auto* member : group.members) {
            *out += indent + "include " + std::string(group.name.data(), group.name.size()) + " (" +
                    member->filename_ + ") {\n";
            member->DumpToString(out, level + ctemplate::kIndent);
            *out += indent + "}\n";
        }
    }
}
