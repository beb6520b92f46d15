#ifndef KIDNEY_FILE_OUTPUT_HANDLER_H
#define KIDNEY_FILE_OUTPUT_HANDLER_H

#include <string>

#include "report/OutputHandler.h"

// Writes the report to a named file, created or replaced.  The file is
// replaced only by a complete report (ReplacingFile): a rendering error or a
// write that fails part-way (disk full, file-size limit) leaves an existing
// file as it was.  A file that cannot be created or written is an error
// naming it.
class FileOutputHandler : public OutputHandler {
public:
    FileOutputHandler(std::string fileName, std::shared_ptr<DisplayContext> displayContext);

    void Output() override;
    const std::string& GetFileName() const { return fileName_; }

private:
    std::string fileName_;
};

#endif
