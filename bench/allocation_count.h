// Calls to malloc, calloc and realloc made by the whole process while counting is on, for the
// benchmarks that check a loop allocates nothing per frame once it runs.
#pragma once

#include <cstdint>

namespace afterglaze::bench {

void CountAllocations(bool on);
uint64_t AllocationsCounted();

}  // namespace afterglaze::bench
