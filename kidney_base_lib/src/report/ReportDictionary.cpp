#include "report/ReportDictionary.h"

#include "report/CycleListingDictionary.h"
#include "report/StreamEmitter.h"
#include "report/TemplateExpander.h"
#include "report/TextBlocks.h"

namespace {

// A one-line template whose text no report template holds: it marks the
// place of a listing.  Registered once per process under its own text.
std::string ListingMark(size_t number) {
    const std::string mark =
        "\x1e"
        "kidney cycle listing " +
        std::to_string(number) + "\x1e";
    if (!ctemplate::mutable_default_template_cache()->StringToTemplateCache(mark, mark, ctemplate::STRIP_WHITESPACE)) {
        // Already registered by an earlier report: the same text.
    }
    return mark;
}

}  // namespace

ReportDictionary::ReportDictionary(const std::string& name) : ctemplate::TemplateDictionary(name) {}

ReportDictionary::~ReportDictionary() = default;

std::string ReportDictionary::AddCycleListing(const std::string& templateFile,
                                              std::unique_ptr<CycleListingDictionary> listing) {
    listings_.push_back({ListingMark(listings_.size()), templateFile, std::move(listing)});
    return listings_.back().mark;
}

std::vector<std::string> ReportDictionary::Marks() const {
    std::vector<std::string> marks;
    for (const auto& listing : listings_) {
        marks.push_back(listing.mark);
    }
    return marks;
}

void ReportDictionary::ExpandListing(const Listing& listing, ctemplate::ExpandEmitter& emitter) {
    listing.dictionary->Expand(listing.templateFile, emitter);
}

void ReportDictionary::Expand(const std::string& templateFile, std::string& output) const {
    TextBlocks text(Marks());
    TemplateExpander::ExpandInto(templateFile, *this, text);
    const std::vector<int> places = text.Places();
    for (size_t place = 0; place < places.size(); ++place) {
        const Listing& listing = listings_[places[place]];
        auto listed = std::make_unique<TextBlocks>();
        ExpandListing(listing, *listed);
        text.Fill(place, std::move(listed));
    }
    text.AppendTo(output);
}

void ReportDictionary::Expand(const std::string& templateFile, std::ostream& out) const {
    // The main template's own text is small: it is expanded whole, and the
    // listings are written into their places as the text goes out.
    TextBlocks text(Marks());
    TemplateExpander::ExpandInto(templateFile, *this, text);
    StreamEmitter emitter(out);
    text.WriteTo(out, [&](int mark) {
        ExpandListing(listings_[mark], emitter);
        emitter.Flush();
    });
}
