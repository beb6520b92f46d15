#include "report/FileOutputHandler.h"

#include "report/ReplacingFile.h"

FileOutputHandler::FileOutputHandler(std::string fileName, std::shared_ptr<DisplayContext> displayContext)
    : fileName_(std::move(fileName)) {
    SetDisplayContext(std::move(displayContext));
}

void FileOutputHandler::Output() {
    ReplacingFile file(fileName_);
    if (file.Direct()) {
        // A device or a pipe receives only a complete report.
        file.WriteWhole(Render("FileOutputHandler::Output"));
    } else {
        // The report goes to the temporary file as it is rendered; a failure
        // part-way leaves the target as it was.
        RenderTo("FileOutputHandler::Output", file.Stream());
    }
    file.Commit();
}
