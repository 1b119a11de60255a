/*
 * Keeps a running total and its peak from callbacks that the sanitizer runtime makes on each
 * allocation and free. The callbacks stay installed for good; a watch only zeroes the counters and
 * opens a flag, which its destructor closes.
 */
#include "AllocationWatch.h"

#include <atomic>
#include <cstddef>
#include <mutex>

extern "C" {
// The sanitizer runtimes' hooks (sanitizer/allocator_interface.h), weak: absent without one.
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*))
    __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void* p) __attribute__((weak));
int __sanitizer_get_ownership(const volatile void* p) __attribute__((weak));
}

namespace {
std::atomic<bool> g_bWatching{false};
// Signed, because blocks from before the watch may be freed during it: freeing 100 such bytes and
// then allocating 300 gives 200.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void OnMalloc(const volatile void* /*p*/, size_t size) {
    if (!g_bWatching.load(std::memory_order_relaxed))
        return;
    const int64_t live = g_live.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    int64_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
    // one.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}

void OnFree(const volatile void* p) {
    if (!g_bWatching.load(std::memory_order_relaxed) || !p || !__sanitizer_get_ownership(p))
        return;
    g_live.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(p)));
}
} // namespace

bool AllocationWatch::IsAvailable() {
    return __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
           __sanitizer_get_ownership;
}

AllocationWatch::AllocationWatch() {
    static std::once_flag once;
    if (!IsAvailable())
        return;
    std::call_once(once, [] { __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree); });
    g_live = 0;
    g_peak = 0;
    g_bWatching = true;
}

AllocationWatch::~AllocationWatch() {
    g_bWatching = false;
}

int64_t AllocationWatch::PeakBytes() const {
    return g_peak.load();
}
