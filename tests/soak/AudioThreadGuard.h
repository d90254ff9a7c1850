#pragma once
// Counts heap allocations and mutex locks made by the calling thread while a guard is
// alive. The counting replaces malloc, calloc, realloc and pthread_mutex_lock for the
// whole test program (glibc lets a program interpose them), so allocations inside the
// framework and the standard library are seen too, not just operator new.

#include <cstddef>

namespace audiothread
{
struct Counts
{
    std::size_t allocations = 0;
    std::size_t locks = 0;
};

// While one of these lives on a thread, that thread's allocations and locks are counted.
class Guard
{
public:
    Guard();
    ~Guard();
    Counts counts() const;

private:
    Counts start;
};

Counts totals(); // everything counted so far on this thread

bool countingAvailable(); // false in sanitizer builds, which own malloc and locks
} // namespace audiothread
