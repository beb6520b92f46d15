#include "frame/AllocatorSettings.h"

#include <malloc.h>

namespace {

// The largest threshold the allocator accepts on a 64-bit system.
constexpr int kMappedFrom = 32 * 1024 * 1024;

}  // namespace

void AllocatorSettings::Apply() { mallopt(M_MMAP_THRESHOLD, kMappedFrom); }
