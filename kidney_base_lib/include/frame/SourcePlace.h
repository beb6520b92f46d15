#ifndef KIDNEY_SOURCE_PLACE_H
#define KIDNEY_SOURCE_PLACE_H

// A place in the sources, as a log record names it: KHERE is the place it is
// written at.  A helper that raises for several callers takes the caller's
// place, so that the record names the caller and not the helper.
struct SourcePlace {
    const char* file;
    int line;
};

#define KHERE (SourcePlace{__FILE__, __LINE__})

#endif
