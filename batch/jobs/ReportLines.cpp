/*
 * Reads a report in two ways: a forward pass that hands out each line with its byte offset, and a
 * positioned read that fetches one such line again by offset and length. The second uses pread, so
 * it does not depend on where the first left the file offset.
 */
#include "ReportLines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int ForEachReportLine(int fd,
                      const std::function<void(const std::string& line, int64_t offset)>& each) {
    const int copy = fd >= 0 ? dup(fd) : -1;
    FILE* file = copy >= 0 ? fdopen(copy, "r") : nullptr;
    if (!file) {
        // Saved before close, which may set errno itself.
        const int error = errno;
        if (copy >= 0)
            close(copy);
        return error;
    }
    char* buffer = nullptr;
    size_t capacity = 0;
    int64_t offset = 0;
    ssize_t got;
    while ((got = getline(&buffer, &capacity, file)) > 0) {
        const int64_t start = offset;
        offset += got;
        std::string line(buffer, static_cast<size_t>(got));
        // The last line may lack its feed. For "ab\ncd" the calls are ("ab", 0) and ("cd", 3).
        if (line.back() == '\n')
            line.pop_back();
        each(line, start);
    }
    const bool bError = std::ferror(file) != 0;
    std::free(buffer);
    std::fclose(file);
    return bError ? EIO : 0;
}

bool ReadReportLine(int fd, int64_t offset, size_t length, std::string& line) {
    line.assign(length, '\0');
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, &line[done], length - done,
                                  static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}
