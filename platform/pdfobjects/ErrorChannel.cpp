/*
 * Routes each diagnostic to the current channel, or to standard error as one formatted line when
 * there is none. Printf-style reports are expanded first and then take the path of finished text.
 * Engine errors have their own entry because the channel also receives their damage flag, which
 * the fallback line drops.
 */
#include "ErrorChannel.h"

#include "CErrorChannel.h"
#include "EscapedText.h"

#include <cstdio>
#include <string>

namespace pdfobjects {

void WriteErrorLine(int64_t position, const char* message) {
    // One write per line, so that lines of concurrent writers never interleave.
    std::string line;
    if (position >= 0)
        line = "Error (" + std::to_string(position) + "): ";
    else
        line = "Error: ";
    // A message may quote names or document bytes: it stays one line.
    line += EscapeControls(message ? message : "");
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string FormatErrorText(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // This pass only measures, and it uses up its va_list: hence the copy, which leaves args fresh
    // for the second pass.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // vsnprintf counts its terminating null in the size: without the + 1 the last character would
    // be cut off. A negative length (failed expansion) leaves the message empty.
    if (length > 0)
        std::vsnprintf(message.data(), message.size() + 1, format, args);
    return message;
}

void ReportErrorText(int64_t position, const char* message) {
    if (CErrorChannel* channel = CErrorChannel::Current())
        channel->ReportText(position, message);
    else
        WriteErrorLine(position, message);
}

void ReportError(int64_t position, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = FormatErrorText(format, args);
    va_end(args);
    ReportErrorText(position, message.c_str());
}

void ReportEngineError(int64_t position, const char* message, bool bDamage) {
    if (CErrorChannel* channel = CErrorChannel::Current())
        channel->ReportEngine(position, message, bDamage);
    else
        WriteErrorLine(position, message);
}

} // namespace pdfobjects
