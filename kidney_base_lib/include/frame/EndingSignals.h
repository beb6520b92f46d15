#ifndef KIDNEY_ENDING_SIGNALS_H
#define KIDNEY_ENDING_SIGNALS_H

#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <string>

// SIGHUP, SIGINT, SIGQUIT and SIGTERM end the process at once, wherever the
// run is (inside a solve, a script, the writing of the report), as the
// signal ends it by default: the parent sees the process killed by that
// signal.  Once the process's work is in place (Done, PutInPlace,
// WriteWork), a signal ends it at once with exit status 0 instead: a status
// that says "killed" always means the work was not put in place.
//
// Libraries put handlers of their own around their work: Clp's initial solve
// takes SIGINT to stop its simplex early and goes on, the C library's
// system() ignores SIGINT while its command runs.  Any handler in force when
// the signal is delivered would swallow it.  So no thread ever receives these
// signals: Start blocks them before any other thread exists (every later
// thread inherits the mask), and a thread of its own takes them with
// sigwait, which receives a blocked signal whatever handler is installed.
// That thread ends the commands the program started (CommandGroups), removes
// the guarded files, puts the default action back and raises the signal
// again in itself (if even that returns, _exit(128 + signal)).  A signal
// only ever sent to one thread (raise, pthread_kill) is not taken; kill, the
// terminal and the service manager send to the process.
//
// A signal the process started with ignored (nohup, a background job of a
// shell without job control) or blocked is taken and dropped: it ends
// nothing, as before, and reaches no library handler either.
class EndingSignals {
public:
    // Once, at the start of main, before any thread exists.  When the thread
    // cannot be made the mask is put back and the signals act as usual.
    static void Start();
    // Whether the thread takes the signals.
    static bool Started();

    // Makes a new file as mkstemp does (the template's last six X's are
    // replaced in place) and guards it: until Release, the signal removes it
    // before the process ends.  No signal falls between the two.  Answers
    // the open descriptor, or -1 with errno set; raises std::bad_alloc with
    // no file made.  Any number of files at a time.
    // Making one also takes back Done: the process has work in hand again.
    static int MakeGuardedFile(std::string& pathTemplate);
    static void Release(const std::string& path) noexcept;
    // Renames the guarded file over target and releases it, as one step with
    // Done: a signal comes either before the rename (the file is removed,
    // target stays as it was, the process ends by the signal) or after it
    // (status 0).  Answers rename's result, errno set when it fails (then
    // nothing changes).
    static int PutInPlace(const std::string& path, const std::string& target) noexcept;
    // The process's work is in place (its report written whole): from now on
    // an ending signal ends it with exit status 0.
    static void Done() noexcept;

    // The call that writes: write(2), or a stand-in of a test.
    using WriteCall = ssize_t (*)(int, const void*, std::size_t);
    // Writes the size bytes of data through fd (standard output, a pipe, a
    // device, a file a shell opened) as the process's work, which is done
    // (Done) when its last byte has gone: a reader that has every byte finds
    // the process ending with status 0 at any signal.  An ending signal
    // during the write interrupts it (InterruptSignal, to the writing
    // thread, until the write call returns): if every byte had gone by then,
    // the process ends with status 0, otherwise by the signal, and this call
    // never returns.  Answers 0 when every byte is written, or the errno of
    // the write that failed (the work not done).
    static int WriteWork(int fd, const char* data, std::size_t size, WriteCall write = ::write);
    // The signal that interrupts WriteWork's write call; its handler does
    // nothing (installed by Start, without SA_RESTART).
    static int InterruptSignal();

    // The signal mask of the commands the process starts: the one it started
    // with, so that these signals reach a command as usual.  Before
    // Start, the calling thread's mask.
    static sigset_t ChildMask();
};

#endif
