#ifndef KIDNEY_ALLOCATOR_SETTINGS_H
#define KIDNEY_ALLOCATOR_SETTINGS_H

// How the process's allocator treats large blocks.  Enumeration and pricing
// make and drop millions of entries and grow large vectors step by step;
// with the allocator's default, every block past its moving threshold is
// mapped afresh and handed back, and the kernel clears each new page again.
// Serving blocks up to 32 MB from the heap, where they are reused, took a
// 200-pair pool with chains of four from 148 s to 64 s (same peak memory).
class AllocatorSettings {
public:
    // Once, at the start of the program, before any thread starts.
    static void Apply();
};

#endif
