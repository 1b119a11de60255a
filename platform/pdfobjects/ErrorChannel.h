#pragma once
// The engine's error channel: diagnostics of the engine and of the export device go to standard
// error as "Error: <message>" or "Error (<position>): <message>", one line each, flushed at once.
#include <cstdint>

namespace pdfobjects {

// Writes one diagnostic; position < 0 means no file position is known. Silent when quiet.
// Any thread; the printf-style format is expanded with the arguments.
void ReportError(int64_t position, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Writes one already formatted message (same rules as ReportError).
void ReportErrorText(int64_t position, const char* message);

// Quiet setting: while true nothing is written. Process-wide, false at start-up; any thread.
void SetErrorsQuiet(bool bQuiet);
bool AreErrorsQuiet();

} // namespace pdfobjects
