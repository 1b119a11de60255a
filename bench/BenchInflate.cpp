// The inflate baseline: inflates each zlib file given with ISA-L (as the export inflates Flate
// images: raw deflate after the two header bytes, the checksum unread) or, with --zlib, with zlib,
// and writes the inflated bytes to a file of the same name in the output folder, as the export
// writes each image, in blocks of the same size. What is left beyond this is the export's own work.
#include <cstdio>
#include <cstring>
#include <isa-l/igzip_lib.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

bool InflateFileIsal(const std::string& inPath, const std::string& outPath, long long* written) {
    FILE* in = std::fopen(inPath.c_str(), "rb");
    FILE* out = std::fopen(outPath.c_str(), "wb");
    bool bOk = in && out;
    std::vector<unsigned char> input(64 * 1024), output(64 * 1024);
    inflate_state state;
    isal_inflate_init(&state);
    unsigned char header[2];
    bOk = bOk && std::fread(header, 1, 2, in) == 2;
    while (bOk && state.block_state != ISAL_BLOCK_FINISH) {
        if (state.avail_in == 0) {
            state.avail_in = static_cast<uint32_t>(std::fread(input.data(), 1, input.size(), in));
            state.next_in = input.data();
            if (state.avail_in == 0) {
                bOk = false;
                break;
            }
        }
        state.next_out = output.data();
        state.avail_out = static_cast<uint32_t>(output.size());
        if (isal_inflate(&state) != ISAL_DECOMP_OK) {
            bOk = false;
            break;
        }
        const size_t n = output.size() - state.avail_out;
        bOk = std::fwrite(output.data(), 1, n, out) == n;
        *written += static_cast<long long>(n);
    }
    if (in)
        std::fclose(in);
    if (out && std::fclose(out) != 0)
        bOk = false;
    return bOk;
}

bool InflateFile(const std::string& inPath, const std::string& outPath, long long* written) {
    FILE* in = std::fopen(inPath.c_str(), "rb");
    FILE* out = std::fopen(outPath.c_str(), "wb");
    bool bOk = in && out;
    z_stream z{};
    bOk = bOk && inflateInit(&z) == Z_OK;
    std::vector<unsigned char> input(64 * 1024), output(64 * 1024);
    int rc = Z_OK;
    while (bOk && rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            z.avail_in = static_cast<uInt>(std::fread(input.data(), 1, input.size(), in));
            z.next_in = input.data();
            if (z.avail_in == 0) {
                bOk = false;
                break;
            }
        }
        z.next_out = output.data();
        z.avail_out = static_cast<uInt>(output.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            bOk = false;
            break;
        }
        const size_t n = output.size() - z.avail_out;
        bOk = std::fwrite(output.data(), 1, n, out) == n;
        *written += static_cast<long long>(n);
    }
    inflateEnd(&z);
    if (in)
        std::fclose(in);
    if (out && std::fclose(out) != 0)
        bOk = false;
    return bOk;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool bZlib = argc > 1 && std::strcmp(argv[1], "--zlib") == 0;
    const int first = bZlib ? 2 : 1;
    if (argc < first + 2) {
        std::fprintf(stderr, "Usage: folinex-bench-inflate [--zlib] OUTPUT_FOLDER ZLIB_FILE...\n");
        return 64;
    }
    long long written = 0;
    for (int i = first + 1; i < argc; ++i) {
        const std::string path = argv[i];
        const std::string name = path.substr(path.find_last_of('/') + 1);
        const std::string outPath = std::string(argv[first]) + "/" + name + ".raw";
        if (!(bZlib ? InflateFile(path, outPath, &written)
                    : InflateFileIsal(path, outPath, &written))) {
            std::fprintf(stderr, "folinex-bench-inflate: %s failed\n", path.c_str());
            return 1;
        }
    }
    std::printf("%lld bytes inflated and written\n", written);
    return 0;
}
