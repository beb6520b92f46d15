#ifndef KIDNEY_PROCESS_END_H
#define KIDNEY_PROCESS_END_H

// How the program's process ends once its run is over: the commands the
// scripts started and that still run are ended (CommandGroups), the streams
// (std::cout, std::cerr, every C stream, a script's open files among them)
// are flushed, then the process exits with the status at once
// (std::quick_exit: only at_quick_exit's functions run), without the
// destructors of what the run made: the data of a large enumeration would
// take seconds to free piece by piece.  Under the address sanitizer, its
// leak check runs first, as at a normal exit: what the run still holds is
// no leak.
class ProcessEnd {
public:
    [[noreturn]] static void Now(int status);
};

#endif
