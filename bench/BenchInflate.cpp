// The inflate baseline: inflates each zlib file given with zlib and writes the inflated bytes to a
// file of the same name in the output folder, as the export writes each image, in blocks of the
// same size. What is left beyond this is the export's own work.
#include <cstdio>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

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
    if (argc < 3) {
        std::fprintf(stderr, "Usage: folinex-bench-inflate OUTPUT_FOLDER ZLIB_FILE...\n");
        return 64;
    }
    long long written = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        const std::string name = path.substr(path.find_last_of('/') + 1);
        if (!InflateFile(path, std::string(argv[1]) + "/" + name + ".raw", &written)) {
            std::fprintf(stderr, "folinex-bench-inflate: %s failed\n", path.c_str());
            return 1;
        }
    }
    std::printf("%lld bytes inflated and written\n", written);
    return 0;
}
