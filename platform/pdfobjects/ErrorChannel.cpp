#include "ErrorChannel.h"

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace pdfobjects {

namespace {
std::atomic<bool> g_bErrorsQuiet{false};

// The budget and the remembered error belong to the one exporting thread; the mutex only keeps
// a stray report from another thread well defined.
std::mutex g_budgetMutex;
bool g_bBudget = false;
int g_nBudgetLeft = 0;
int g_nSuppressed = 0;
bool g_bHasFirst = false;
std::string g_strFirstError;
} // namespace

void ReportEngineError(int64_t position, const char* message) {
    {
        std::lock_guard<std::mutex> lock(g_budgetMutex);
        if (!g_bHasFirst) {
            g_bHasFirst = true;
            g_strFirstError = message ? message : "";
        }
        if (g_bBudget) {
            if (g_nBudgetLeft <= 0) {
                ++g_nSuppressed;
                return;
            }
            --g_nBudgetLeft;
        }
    }
    ReportErrorText(position, message);
}

void BeginErrorBudget(int maxLines) {
    std::lock_guard<std::mutex> lock(g_budgetMutex);
    g_bBudget = true;
    g_nBudgetLeft = maxLines;
    g_nSuppressed = 0;
}

int EndErrorBudget() {
    int suppressed;
    {
        std::lock_guard<std::mutex> lock(g_budgetMutex);
        suppressed = g_nSuppressed;
        g_bBudget = false;
        g_nSuppressed = 0;
    }
    if (suppressed > 0)
        ReportError(-1, "%d more errors in this document were not shown", suppressed);
    return suppressed;
}

void MarkEngineErrors() {
    std::lock_guard<std::mutex> lock(g_budgetMutex);
    g_bHasFirst = false;
    g_strFirstError.clear();
}

std::string TakeFirstEngineError() {
    std::lock_guard<std::mutex> lock(g_budgetMutex);
    std::string text = g_bHasFirst ? g_strFirstError : std::string();
    g_bHasFirst = false;
    g_strFirstError.clear();
    return text;
}

bool HasEngineError() {
    std::lock_guard<std::mutex> lock(g_budgetMutex);
    return g_bHasFirst;
}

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
