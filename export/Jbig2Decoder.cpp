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

namespace {
uint64_t Add(uint64_t a, uint64_t b) {
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

uint64_t Mul(uint64_t a, uint64_t b) {
    uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// Adds to total the pixels that the segments in [data, data + size) declare.
void AddDeclaredPixels(const unsigned char* data, size_t size, uint64_t& total) {
    const auto number = [&](size_t at, size_t bytes) {
        uint32_t value = 0;
        for (size_t i = 0; i < bytes; ++i)
            value = value << 8 | data[at + i];
        return value;
    };
    size_t at = 0;
    while (size - at >= 6) {
        // Number, flags (type, size of the page association), referred-to segments (a count
        // with retention bits in one byte, or in four followed by a bit per segment), their
        // numbers, page association, data length.
        const uint32_t segment = number(at, 4);
        const unsigned flags = data[at + 4];
        size_t pos = at + 5;
        uint64_t refs = data[pos] >> 5;
        if (refs == 7) {
            if (size - pos < 4)
                return;
            refs = number(pos, 4) & 0x1FFFFFFF;
            pos += 4 + (refs + 8) / 8;
        } else {
            pos += 1;
        }
        pos += refs * (segment <= 256 ? 1 : segment <= 65536 ? 2 : 4);
        pos += flags & 0x40 ? 4 : 1;
        if (pos > size || size - pos < 4)
            return;
        const uint32_t length = number(pos, 4);
        pos += 4;
        // The fixed fields read below; a segment without them adds nothing.
        const size_t avail = std::min<size_t>(size - pos, length);
        switch (flags & 0x3F) {
        case 48: // page information: width, height (unknown: striped, by its largest stripe)
            if (avail >= 19) {
                const uint32_t height = number(pos + 4, 4);
                total =
                    Add(total, Mul(number(pos, 4),
                                   height == 0xFFFFFFFF ? number(pos + 17, 2) & 0x7FFF : height));
            }
            break;
        case 16: // pattern dictionary: flags, cell width and height, largest grey value
            if (avail >= 7)
                total = Add(total, Mul(Mul(data[pos + 1], data[pos + 2]),
                                       uint64_t(number(pos + 3, 4)) + 1));
            break;
        case 20:
        case 22:
        case 23: // halftone region: region, flags, grid width and height
            if (avail >= 26)
                total = Add(total, Mul(Mul(number(pos + 18, 4), number(pos + 22, 4)), 32));
            [[fallthrough]];
        case 4:
        case 6:
        case 7:
        case 36:
        case 38:
        case 39:
        case 40:
        case 42:
        case 43: // regions: width and height first
            if (avail >= 8)
                total = Add(total, Mul(number(pos, 4), number(pos + 4, 4)));
            break;
        default:
            break;
        }
        if (size - pos <= length)
            return;
        at = pos + length;
    }
}
} // namespace

uint64_t Jbig2Decoder::DeclaredPixels(const unsigned char* data, size_t size,
                                      const unsigned char* globals, size_t globalsSize) {
    uint64_t total = 0;
    AddDeclaredPixels(globals, globalsSize, total);
    AddDeclaredPixels(data, size, total);
    return total;
}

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
