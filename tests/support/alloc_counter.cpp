/*
 * Stands in for the process's allocation functions and counts the calls that ask for memory. Each
 * counting replacement adds one to a shared atomic, then passes its arguments to glibc, so a
 * request that fails is counted too. allocations() reads the total, and the difference of two
 * readings gives the calls made between them. With ALLOC_COUNTER_OFF defined the replacements drop
 * out and the count stays at zero.
 */
#include "support/alloc_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define ALLOC_COUNTER_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOC_COUNTER_OFF 1
#endif
#endif

namespace alloc_counter {

namespace {

// SDL may allocate on threads of its own; the count is shared.
std::atomic<long> count{0};

#ifndef ALLOC_COUNTER_OFF
void counted()
{
    count.fetch_add(1, std::memory_order_relaxed);
}
#endif

}  // namespace

bool available()
{
#ifdef ALLOC_COUNTER_OFF
    return false;
#else
    return true;
#endif
}

long allocations()
{
    return count.load(std::memory_order_relaxed);
}

}  // namespace alloc_counter

#ifndef ALLOC_COUNTER_OFF

// glibc's allocator under its own names; the replacements below count and hand over.
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *block);

void *malloc(std::size_t size)
{
    alloc_counter::counted();
    return __libc_malloc(size);
}

void *calloc(std::size_t count, std::size_t size)
{
    alloc_counter::counted();
    return __libc_calloc(count, size);
}

void *realloc(void *block, std::size_t size)
{
    alloc_counter::counted();
    return __libc_realloc(block, size);
}

// Not counted, so the total tells how many requests were made, not how many blocks are live.
void free(void *block)
{
    __libc_free(block);
}

void *memalign(std::size_t alignment, std::size_t size)
{
    alloc_counter::counted();
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(std::size_t alignment, std::size_t size)
{
    alloc_counter::counted();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **block, std::size_t alignment, std::size_t size)
{
    // A refused alignment returns before the count: 24 is a multiple of 8, but 24 & 23 is 16, so
    // it gives EINVAL.
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    alloc_counter::counted();
    void *result = __libc_memalign(alignment, size);
    // A null result is an error only for a non-zero size; on ENOMEM *block keeps its old value.
    if (!result && size != 0)
        return ENOMEM;
    *block = result;
    return 0;
}
}

#endif
