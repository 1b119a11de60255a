// The cost of creating image files: many small files written as the export writes them (ImageFile:
// unnamed, linked under their name when complete) against plain creation (open, write, close),
// alternately in fresh folders, into an output folder given. Prints the medians per file.
#include "ImageFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds to write count files of data into folder, atomically (ImageFile) or plainly.
double Create(const std::string& folder, int count, const std::vector<char>& data, bool bAtomic) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/x-%03d.ppm", i);
        const std::string path = folder + name;
        if (bAtomic) {
            ImageFile file;
            if (!file.Open(path) || !file.Write(data.data(), data.size()) || !file.Commit())
                std::exit(1);
        } else {
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()) ||
                close(fd) != 0)
                std::exit(1);
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: folinex-bench-create OUTPUT_FOLDER [FILES [BYTES [RUNS]]]\n");
        return 64;
    }
    const std::string folder = std::string(argv[1]) + "/create";
    const int count = argc > 2 ? std::atoi(argv[2]) : 5000;
    const size_t bytes = argc > 3 ? static_cast<size_t>(std::atol(argv[3])) : 24 * 24 * 3 + 13;
    const int runs = argc > 4 ? std::atoi(argv[4]) : 7;
    const std::vector<char> data(bytes, 'x');
    std::vector<double> plain, atomic;
    for (int run = 0; run < runs; ++run) {
        plain.push_back(Create(folder, count, data, false));
        atomic.push_back(Create(folder, count, data, true));
    }
    std::filesystem::remove_all(folder);
    const double plainUs = Median(plain) / count * 1e6;
    const double atomicUs = Median(atomic) / count * 1e6;
    std::printf("%d files of %zu bytes, medians of %d alternating runs: plain creation (open, write, "
                "close) %.1f us a file, complete-only creation (ImageFile) %.1f us a file, "
                "ratio %.2f\n",
                count, bytes, runs, plainUs, atomicUs, atomicUs / plainUs);
    return 0;
}
