#include "ErrorChannel.h"

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace pdfobjects {

namespace {
std::atomic<bool> g_bErrorsQuiet{false};
} // namespace

void ReportErrorText(int64_t position, const char* message) {
    if (g_bErrorsQuiet.load(std::memory_order_relaxed))
        return;
    // One write per line, so that lines of concurrent writers never interleave.
    std::string line;
    if (position >= 0)
        line = "Error (" + std::to_string(position) + "): ";
    else
        line = "Error: ";
    line += message ? message : "";
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void ReportError(int64_t position, const char* format, ...) {
    if (g_bErrorsQuiet.load(std::memory_order_relaxed))
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(message.data(), message.size() + 1, format, args);
    va_end(args);
    ReportErrorText(position, message.c_str());
}

void SetErrorsQuiet(bool bQuiet) {
    g_bErrorsQuiet.store(bQuiet, std::memory_order_relaxed);
}

bool AreErrorsQuiet() {
    return g_bErrorsQuiet.load(std::memory_order_relaxed);
}

} // namespace pdfobjects
