#include "report/CycleListingDictionary.h"

#include <map>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "frame/DisplayContext.h"
#include "report/AllCyclesTemplateModel.h"
#include "report/CompactDictionary.h"
#include "report/TemplateExpander.h"

namespace {

const ctemplate::StaticTemplateString kAllCycles = STS_INIT(kAllCycles, "ALL_CYCLES");

bool IsAllCycles(const ctemplate::TemplateString& name) { return name == ctemplate::TemplateString(kAllCycles); }

}  // namespace

// A section nobody filled.
class CycleListingDictionary::NoEntries : public ctemplate::TemplateDictionaryInterface::Iterator {
public:
    bool HasNext() const override { return false; }
    const ctemplate::TemplateDictionaryInterface& Next() override { std::terminate(); }
};

// Walks the list by size and position; the instance handed out is filled
// again when the next one is asked for, by which time the library has read
// it.
class CycleListingDictionary::Entries : public ctemplate::TemplateDictionaryInterface::Iterator {
public:
    explicit Entries(const CycleListingDictionary& owner)
        : owner_(owner), model_(owner.displayContext_), size_(owner.cycles_->CyclesBySize().begin()) {}

    bool HasNext() const override { return !owner_.failure_ && given_ < owner_.count_; }

    const ctemplate::TemplateDictionaryInterface& Next() override {
        current_.Clear();
        try {
            while (position_ >= size_->second->size()) {
                ++size_;
                position_ = 0;
            }
            model_.FillSection(*(*size_->second)[position_], owner_.fullCycleInfo_, &current_);
        } catch (...) {
            owner_.failure_ = std::current_exception();
        }
        ++position_;
        ++given_;
        return current_;
    }

private:
    const CycleListingDictionary& owner_;
    AllCyclesTemplateModel model_;
    std::map<int32_t, std::shared_ptr<CycleList>>::const_iterator size_;
    std::size_t position_ = 0;
    int given_ = 0;
    CompactDictionary current_;
};

CycleListingDictionary::CycleListingDictionary(std::shared_ptr<const AllCyclesList> cycles,
                                               std::shared_ptr<DisplayContext> displayContext)
    : ctemplate::TemplateDictionary("cycles"), cycles_(std::move(cycles)), displayContext_(std::move(displayContext)) {
    // A total set below the entries held lists only that many; one above
    // lists what there is.
    std::size_t held = 0;
    for (const auto& bySize : cycles_->CyclesBySize()) {
        held += bySize.second->size();
    }
    const int total = cycles_->TotalNumberOfCycles();
    count_ = total <= 0 ? 0 : static_cast<std::size_t>(total) < held ? total : static_cast<int>(held);
    if (count_ > 0) {
        fullCycleInfo_ = displayContext_->FullCycleInfoTemplate();
        TemplateExpander::Check(fullCycleInfo_);
    }
}

CycleListingDictionary::~CycleListingDictionary() = default;

bool CycleListingDictionary::IsHiddenSection(const ctemplate::TemplateString& name) const {
    return !IsAllCycles(name) || count_ == 0;
}

bool CycleListingDictionary::IsUnhiddenSection(const ctemplate::TemplateString& name) const {
    return !IsHiddenSection(name);
}

ctemplate::TemplateDictionaryInterface::Iterator* CycleListingDictionary::CreateSectionIterator(
    const ctemplate::TemplateString& name) const {
    if (!IsAllCycles(name)) {
        return new NoEntries();
    }
    return new Entries(*this);
}
