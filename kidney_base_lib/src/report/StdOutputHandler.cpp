#include "report/StdOutputHandler.h"

#include <iostream>
#include <string>

StdOutputHandler::StdOutputHandler(std::shared_ptr<DisplayContext> displayContext) {
    SetDisplayContext(std::move(displayContext));
}

void StdOutputHandler::Output() {
    const std::string text = Render("StdOutputHandler::Output");
    std::cout << text;
    std::cout.flush();
}
