#ifndef COIN_STDOUT_SILENCER_H
#define COIN_STDOUT_SILENCER_H

// Sends everything written to the process's standard output (file
// descriptor 1, so also the printf calls inside the solver libraries) to
// /dev/null while it lives, and restores it afterwards.  Standard output
// carries the report, which no library may disturb.  Single-threaded use;
// nesting is allowed.
class StdoutSilencer {
public:
    StdoutSilencer();
    ~StdoutSilencer();
    StdoutSilencer(const StdoutSilencer&) = delete;
    StdoutSilencer& operator=(const StdoutSilencer&) = delete;

private:
    int saved_ = -1;
};

#endif
