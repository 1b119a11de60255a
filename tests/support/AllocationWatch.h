#pragma once
// The heap of the test process as the sanitizer runtime sees it: while a watch lives, the peak of
// the bytes allocated and not yet freed since it began. A test asserts with it what a run did not
// allocate, which depends on the input alone (not on the machine or its load). Only in a build
// with a sanitizer runtime (every test preset); elsewhere IsAvailable() is false.
#include <cstdint>

class AllocationWatch {
public:
    // Begins watching (one watch at a time, on any thread).
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    static bool IsAvailable();
    // The most bytes held at once since the watch began, beyond what was held then.
    int64_t PeakBytes() const;
};
