#ifndef KIDNEY_RENDER_MAIN_TEMPLATE_H
#define KIDNEY_RENDER_MAIN_TEMPLATE_H

#include <ctemplate/template.h>

#include <memory>
#include <string>

#include "algorithm/AlgorithmResultSet.h"
#include "frame/DisplayContext.h"
#include "report/ReportDictionary.h"
#include "report/TemplateExpander.h"
#include "report/TemplateModel.h"

// Renders the report: fills a root dictionary named "kidney" with
// TemplateModel and appends the expansion of the template "main" (whitespace
// stripped) to output, a std::string or a std::ostream.  The lists of cycles
// are rendered entry by entry into the text while it is expanded; the text
// is complete when this returns.  A missing template raises "Cannot find
// template file for " and its path, "main" before any other; one that
// exists but cannot be expanded raises "Cannot expand template file " and
// its path.  On error a string is left as it was, while a stream holds part
// of the text (see ReportDictionary::Expand).
// Strategy: see TemplateModel::Fill.
template <class Strategy, class Output>
void RenderMainTemplate(const std::shared_ptr<Strategy>& cycleStrategy,
                        const std::shared_ptr<AlgorithmResultSet>& resultSet, const std::string& description,
                        const std::shared_ptr<DisplayContext>& displayContext, Output& output) {
    const std::string mainTemplate = displayContext->MainTemplate();
    ReportDictionary root("kidney");
    TemplateModel(displayContext).Fill(cycleStrategy, resultSet, description, &root);
    root.Expand(mainTemplate, output);
}

#endif
