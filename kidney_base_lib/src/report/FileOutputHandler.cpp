#include "report/FileOutputHandler.h"

#include "report/ReplacingFile.h"

FileOutputHandler::FileOutputHandler(std::string fileName, std::shared_ptr<DisplayContext> displayContext)
    : fileName_(std::move(fileName)) {
    SetDisplayContext(std::move(displayContext));
}

void FileOutputHandler::Output() {
    const std::string text = Render("FileOutputHandler::Output");

    ReplacingFile file(fileName_);
    file.Stream() << text;
    file.Commit();
}
