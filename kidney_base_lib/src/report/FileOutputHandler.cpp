#include "report/FileOutputHandler.h"

#include <fstream>

#include "frame/KidneyException.h"
#include "frame/Log.h"

FileOutputHandler::FileOutputHandler(std::string fileName, std::shared_ptr<DisplayContext> displayContext)
    : fileName_(std::move(fileName)) {
    SetDisplayContext(std::move(displayContext));
}

void FileOutputHandler::Output() {
    const std::string text = Render("FileOutputHandler::Output");

    std::ofstream file(fileName_, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file) {
        const std::string message = "Cannot open the output file " + fileName_;
        KLOG(ERROR) << message;
        throw KidneyException(message);
    }
    file << text;
    file.close();
    if (file.fail()) {
        const std::string message = "Cannot write the report to the output file " + fileName_;
        KLOG(ERROR) << message;
        throw KidneyException(message);
    }
}
