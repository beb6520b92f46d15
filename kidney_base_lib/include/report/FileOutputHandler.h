#ifndef KIDNEY_FILE_OUTPUT_HANDLER_H
#define KIDNEY_FILE_OUTPUT_HANDLER_H

#include <string>

#include "report/OutputHandler.h"

// Writes the report to a named file, created or replaced.  The file is
// replaced only by a complete report (ReplacingFile): a rendering error or a
// write that fails part-way (disk full, file-size limit) leaves an existing
// file as it was.  A device, a pipe or the name of one of the process's
// descriptors (/dev/stdout) is written through as it is, and gets the whole
// report at once.  A file that cannot be created or written is an error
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
