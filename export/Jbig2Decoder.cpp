#include "Jbig2Decoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

extern "C" {
#include <jbig2.h>
}

// The decoder allocates through this: each block carries its size in front, so that frees and
// reallocations keep the running total, and a request past the cap is refused (the decoder then
// reports a fatal error and stops).
struct Jbig2Decoder::Allocator {
    Jbig2Allocator base; // first, so the decoder's pointer to it is a pointer to this
    int64_t max = 0;
    int64_t used = 0;
    int64_t peak = 0;

    static constexpr size_t kHeader = alignof(std::max_align_t);

    static Allocator* Of(Jbig2Allocator* base) { return reinterpret_cast<Allocator*>(base); }
    static size_t SizeOf(void* p) {
        size_t size;
        std::memcpy(&size, static_cast<unsigned char*>(p) - kHeader, sizeof size);
        return size;
    }
    bool Fits(size_t more) const {
        return more <= static_cast<uint64_t>(max - used) - std::min<uint64_t>(max - used, kHeader);
    }
    void* Store(void* block, size_t size) {
        if (!block)
            return nullptr;
        std::memcpy(block, &size, sizeof size);
        return static_cast<unsigned char*>(block) + kHeader;
    }
    void Count(int64_t delta) {
        used += delta;
        if (used > peak)
            peak = used;
    }

    static void* Alloc(Jbig2Allocator* base, size_t size) {
        Allocator* self = Of(base);
        if (!self->Fits(size))
            return nullptr;
        void* p = self->Store(std::malloc(kHeader + size), size);
        if (p)
            self->Count(static_cast<int64_t>(size));
        return p;
    }
    static void Free(Jbig2Allocator* base, void* p) {
        if (!p)
            return;
        Of(base)->Count(-static_cast<int64_t>(SizeOf(p)));
        std::free(static_cast<unsigned char*>(p) - kHeader);
    }
    static void* Realloc(Jbig2Allocator* base, void* p, size_t size) {
        if (!p)
            return Alloc(base, size);
        Allocator* self = Of(base);
        const size_t old = SizeOf(p);
        if (size > old && !self->Fits(size - old))
            return nullptr;
        void* moved = self->Store(
            std::realloc(static_cast<unsigned char*>(p) - kHeader, kHeader + size), size);
        if (moved)
            self->Count(static_cast<int64_t>(size) - static_cast<int64_t>(old));
        return moved;
    }
};

namespace {
// Keeps the decoder's first fatal error; debug, information and warning messages are dropped.
struct Messages {
    std::string firstError;
    static void OnMessage(void* data, const char* message, Jbig2Severity severity,
                          uint32_t /*segment*/) {
        auto* self = static_cast<Messages*>(data);
        if (severity == JBIG2_SEVERITY_FATAL && self->firstError.empty())
            self->firstError = message && *message ? message : "fatal error";
    }
};

// Frees what a decoding made, whichever way it ends.
struct Contexts {
    Jbig2Ctx* globals = nullptr; // until handed to global
    Jbig2GlobalCtx* global = nullptr;
    Jbig2Ctx* page = nullptr;
    Jbig2Image* image = nullptr;
    ~Contexts() {
        if (image)
            jbig2_release_page(page, image);
        if (page)
            jbig2_ctx_free(page);
        if (globals)
            jbig2_ctx_free(globals);
        if (global)
            jbig2_global_ctx_free(global);
    }
};
} // namespace

Jbig2Decoder::Jbig2Decoder(int64_t maxMemoryBytes) : m_nMax(std::max<int64_t>(maxMemoryBytes, 0)) {}

bool Jbig2Decoder::Decode(const unsigned char* data, size_t size, const unsigned char* globals,
                          size_t globalsSize, Bitmap& out) {
    out = Bitmap();
    m_strError.clear();
    Allocator allocator;
    allocator.base = {&Allocator::Alloc, &Allocator::Free, &Allocator::Realloc};
    allocator.max = m_nMax;
    Messages messages;
    {
        Contexts contexts;
        const auto failed = [&](const char* fallback) {
            m_strError = messages.firstError.empty() ? fallback : messages.firstError;
            m_nPeak = allocator.peak;
            return false;
        };
        if (globalsSize > 0) {
            contexts.globals = jbig2_ctx_new(&allocator.base, JBIG2_OPTIONS_EMBEDDED, nullptr,
                                             &Messages::OnMessage, &messages);
            if (!contexts.globals)
                return failed("out of memory");
            if (jbig2_data_in(contexts.globals, globals, globalsSize) < 0 ||
                !messages.firstError.empty())
                return failed("damaged global segments");
            contexts.global = jbig2_make_global_ctx(contexts.globals);
            contexts.globals = nullptr;
        }
        contexts.page = jbig2_ctx_new(&allocator.base, JBIG2_OPTIONS_EMBEDDED, contexts.global,
                                      &Messages::OnMessage, &messages);
        if (!contexts.page)
            return failed("out of memory");
        // A page without an end-of-page segment (usual in PDF) is completed by hand.
        if (jbig2_data_in(contexts.page, data, size) < 0 || !messages.firstError.empty() ||
            jbig2_complete_page(contexts.page) < 0 || !messages.firstError.empty())
            return failed("damaged data");
        contexts.image = jbig2_page_out(contexts.page);
        if (!contexts.image)
            return failed("no page");
        const Jbig2Image& image = *contexts.image;
        const uint64_t rowBytes = (static_cast<uint64_t>(image.width) + 7) / 8;
        if (image.width > static_cast<uint32_t>(std::numeric_limits<int>::max()) ||
            image.height > static_cast<uint32_t>(std::numeric_limits<int>::max()) ||
            rowBytes > image.stride)
            return failed("page size out of range");
        out.width = static_cast<int>(image.width);
        out.height = static_cast<int>(image.height);
        out.rows.resize(rowBytes * image.height);
        const unsigned char lastMask =
            image.width % 8 ? static_cast<unsigned char>(0xFF << (8 - image.width % 8)) : 0xFF;
        for (uint32_t y = 0; y < image.height && rowBytes > 0; ++y) {
            unsigned char* row = &out.rows[y * rowBytes];
            std::memcpy(row, image.data + static_cast<size_t>(y) * image.stride, rowBytes);
            row[rowBytes - 1] &= lastMask;
        }
    }
    m_nPeak = allocator.peak;
    return true;
}
