#ifndef KIDNEY_REPORT_DICTIONARY_H
#define KIDNEY_REPORT_DICTIONARY_H

#include <ctemplate/template.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

class CycleListingDictionary;

// The root dictionary of a report ("kidney"), filled like any template
// dictionary, whose lists of cycles are rendered one entry at a time while
// the report is expanded (CycleListingDictionary), so that the report's
// memory follows its text rather than a dictionary per listed cycle.
//
// A listing stands in the report where an include whose file name is the
// listing's mark stands: the main template is expanded first with the mark
// in its place, then each listing on its own (an include sees nothing of the
// dictionary around it, so this reads the same), and the texts are joined.
class ReportDictionary : public ctemplate::TemplateDictionary {
public:
    explicit ReportDictionary(const std::string& name);
    ~ReportDictionary();

    // Keeps the listing, to be expanded with the given "all_cycles" template
    // file; answers the file name to give the include in its place.
    std::string AddCycleListing(const std::string& templateFile, std::unique_ptr<CycleListingDictionary> listing);

    // Appends the expansion of the template file with this dictionary to
    // output.  On an error output is left as it was and the error raised: a
    // template that cannot be expanded, or the first error of a listing.
    void Expand(const std::string& templateFile, std::string& output) const;
    // Writes the expansion to out, each listing as it is rendered, so that
    // the text is never held whole.  On an error out holds part of the text:
    // give it a destination that is thrown away then (ReplacingFile).
    void Expand(const std::string& templateFile, std::ostream& out) const;

private:
    struct Listing {
        std::string mark;
        std::string templateFile;
        std::unique_ptr<CycleListingDictionary> dictionary;
    };

    std::vector<std::string> Marks() const;
    // Expands the listing into emitter; raises the listing's first error.
    static void ExpandListing(const Listing& listing, ctemplate::ExpandEmitter& emitter);

    std::vector<Listing> listings_;
};

#endif
