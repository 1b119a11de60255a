#pragma once
// Diagnostics written where no channel is handed down: the engine's own errors and the document
// layer's. They go to the calling thread's current CErrorChannel, or straight to standard error in
// the same line format when it has none.
#include <cstdarg>
#include <cstdint>
#include <string>

namespace pdfobjects {

// Writes one diagnostic; position < 0 means no file position is known. Any thread; the
// printf-style format is expanded with the arguments.
void ReportError(int64_t position, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Writes one already formatted message (same rules as ReportError).
void ReportErrorText(int64_t position, const char* message);

// Writes one error of the engine itself (CErrorChannel::ReportEngine of the current channel);
// bDamage: an error in the document, not a warning.
void ReportEngineError(int64_t position, const char* message, bool bDamage = true);

// The line format of every channel: "Error: <message>" or "Error (<position>): <message>" on
// standard error (message through EscapeControls), one write, flushed at once. Any thread.
void WriteErrorLine(int64_t position, const char* message);
// The printf-style format expanded with args (args is used up).
std::string FormatErrorText(const char* format, va_list args);

} // namespace pdfobjects
