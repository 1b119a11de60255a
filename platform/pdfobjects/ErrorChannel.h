#pragma once
// The engine's error channel: diagnostics of the engine and of the export device go to standard
// error as "Error: <message>" or "Error (<position>): <message>", one line each, flushed at once.
#include <cstdint>
#include <string>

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

// Writes one error of the engine itself: counted, remembered for the image being decoded, and
// printed like ReportErrorText while the current budget (BeginErrorBudget) lasts.
void ReportEngineError(int64_t position, const char* message);

// Starts a budget of maxLines printed engine errors (one document's); later ones are counted
// but not printed. EndErrorBudget prints one line saying how many were not shown, ends the
// budget and returns that number. Without a budget every error is printed. Exporting thread.
void BeginErrorBudget(int maxLines);
int EndErrorBudget();

// Forgets the first engine error remembered so far; TakeFirstEngineError returns the text of
// the first engine error since then ("" when none) and forgets it. Exporting thread.
void MarkEngineErrors();
std::string TakeFirstEngineError();
// True when an engine error came since MarkEngineErrors or the last TakeFirstEngineError;
// forgets nothing. Exporting thread.
bool HasEngineError();

// Quiet setting: while true nothing is written. Process-wide, false at start-up; any thread.
void SetErrorsQuiet(bool bQuiet);
bool AreErrorsQuiet();

} // namespace pdfobjects
