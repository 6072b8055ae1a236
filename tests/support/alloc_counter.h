// Test support: counts the heap allocations of the test process, SDL's included. The test
// binary replaces malloc, calloc, realloc and the aligned allocators with counting ones
// that hand each call to glibc's own allocator; operator new goes through malloc. Under
// AddressSanitizer, which owns malloc, nothing is replaced and available() is false.
#pragma once

namespace alloc_counter {

bool available();
long allocations();  // allocating calls since the process started

}  // namespace alloc_counter
