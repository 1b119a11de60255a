// Checks the CMYK row conversion, with every kernel this processor has, against the engine's
// per-pixel conversion over all 2^32 8-bit pixels (default decode, or inverted with --inverted),
// on every core. Prints the first pixel that differs and exits 1, or exits 0 when all are
// identical. Takes minutes.
#include "CmykRowConverter.h"

#include <GfxState.h>
#include <Object.h>
#include <Array.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A null decode object selects the default decode. The inverted one builds the array 1 0 1 0 1 0 1
// 0, a pair for each component, so that byte 0 maps to 1.0 and byte 255 to 0.0.
std::unique_ptr<GfxImageColorMap> MakeMap(bool bInverted) {
    Object decode(objNull);
    if (bInverted) {
        auto* array = new Array(nullptr);
        for (int i = 0; i < 4; ++i) {
            array->add(Object(1.0));
            array->add(Object(0.0));
        }
        decode = Object(array);
    }
    return std::make_unique<GfxImageColorMap>(8, &decode, new GfxDeviceCMYKColorSpace());
}

} // namespace

int main(int argc, char* argv[]) {
    const bool bInverted = argc == 2 && std::strcmp(argv[1], "--inverted") == 0;
    if (argc > 2 || (argc == 2 && !bInverted)) {
        std::fprintf(stderr, "Usage: folinex-bench-cmyk-exhaustive [--inverted]\n");
        return 64;
    }
    auto map = MakeMap(bInverted);
    // Exit code 2 means that nothing was compared, which keeps it apart from 1, a real difference.
    if (!map->isOk() || !CmykRowConverter::Handles(map.get()))
        return 2;
    const CmykRowConverter converter(map.get());
    // Kernels the processor lacks are left out, as running their instructions would crash the
    // program.
    std::vector<CmykRowConverter::Kernel> kernels;
    for (auto kernel : {CmykRowConverter::Kernel::Scalar, CmykRowConverter::Kernel::Avx2,
                        CmykRowConverter::Kernel::Avx512})
        if (CmykRowConverter::Supports(kernel))
            kernels.push_back(kernel);
    std::atomic<int> nextK{0};
    std::atomic<bool> bDiffers{false};
    std::mutex outputLock;
    // Each worker has its own row and output buffers; the map, converter and kernel list are
    // shared between threads by reference, so they must outlive the joins below.
    auto work = [&] {
        std::vector<unsigned char> row(256 * 4);
        std::vector<std::vector<unsigned char>> rgb(kernels.size(),
                                                    std::vector<unsigned char>(256 * 3));
        // The atomic increment hands each K to one worker. A difference found elsewhere is noticed
        // only here, so other workers first finish their current K. Without differences, 8 workers
        // leave the counter at 264: 256 values and one failed try each.
        for (int k; (k = nextK++) < 256 && !bDiffers;) {
            for (int y = 0; y < 256; ++y) {
                for (int m = 0; m < 256; ++m) {
                    for (int c = 0; c < 256; ++c) {
                        unsigned char* p = &row[static_cast<size_t>(c) * 4];
                        p[0] = static_cast<unsigned char>(c);
                        p[1] = static_cast<unsigned char>(m);
                        p[2] = static_cast<unsigned char>(y);
                        p[3] = static_cast<unsigned char>(k);
                    }
                    // Every kernel converts the same 256-pixel row, in which only C varies, before
                    // any result is compared.
                    for (size_t n = 0; n < kernels.size(); ++n)
                        converter.Convert(kernels[n], row.data(), rgb[n].data(), 256);
                    for (int c = 0; c < 256; ++c) {
                        GfxRGB rgbValue;
                        map->getRGB(&row[static_cast<size_t>(c) * 4], &rgbValue);
                        unsigned char expected[3];
                        int i = 0;
                        // Scales 16.16 fixed point to a byte, rounding to nearest by adding half:
                        // 65536 (1.0) gives 255, and 32768 (0.5) gives 127.5, rounded up to 128.
                        for (int v : {rgbValue.r, rgbValue.g, rgbValue.b})
                            expected[i++] = static_cast<unsigned char>(
                                (static_cast<int64_t>(v) * 255 + 32768) >> 16);
                        for (size_t n = 0; n < kernels.size(); ++n) {
                            if (std::memcmp(expected, &rgb[n][static_cast<size_t>(c) * 3], 3) != 0) {
                                // The lock keeps output lines whole. Each worker returns at its
                                // own first difference, so several may report one, and which comes
                                // first depends on timing.
                                std::lock_guard<std::mutex> lock(outputLock);
                                std::printf("kernel %d differs at C M Y K = %d %d %d %d\n",
                                            static_cast<int>(kernels[n]), c, m, y, k);
                                bDiffers = true;
                                return;
                            }
                        }
                    }
                }
            }
            // Values of K can finish out of order. Progress goes to stderr, leaving stdout for the
            // result.
            std::lock_guard<std::mutex> lock(outputLock);
            std::fprintf(stderr, "\rK = %3d done", k);
        }
    };
    std::vector<std::thread> threads;
    // hardware_concurrency may return 0 when the count is unknown; one worker then still covers
    // everything.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    std::fprintf(stderr, "\n");
    // Read after all joins, so no worker can still set it.
    if (bDiffers)
        return 1;
    std::printf("all 4294967296 CMYK pixels (%s decode) identical to the per-pixel conversion "
                "with %zu kernels (scalar, AVX2, AVX-512 as supported)\n",
                bInverted ? "inverted" : "default", kernels.size());
    return 0;
}
