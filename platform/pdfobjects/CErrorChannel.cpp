/*
 * Links the channels of a thread through a thread-local pointer and sorts engine errors into what
 * is remembered and what is printed. ReportEngine records first texts before it looks at the
 * budget or the quiet flag, so the Take methods return them even when nothing was written.
 */
#include "CErrorChannel.h"

#include "ErrorChannel.h"

#include <cstdarg>

namespace pdfobjects {

namespace {
// The thread's current channel: how the engine's process-wide callback finds its export.
thread_local CErrorChannel* t_pCurrent = nullptr;
} // namespace

CErrorChannel::CErrorChannel(bool bQuiet, int maxEngineLines)
    : m_bQuiet(bQuiet), m_nBudgetLeft(maxEngineLines), m_pPrevious(t_pCurrent) {
    t_pCurrent = this;
}

CErrorChannel::~CErrorChannel() {
    // Channels must end in reverse order of construction, or this pointer could be left on a
    // destroyed one.
    t_pCurrent = m_pPrevious;
}

CErrorChannel* CErrorChannel::Current() {
    return t_pCurrent;
}

void CErrorChannel::Report(int64_t position, const char* format, ...) {
    if (m_bQuiet)
        return;
    va_list args;
    va_start(args, format);
    const std::string message = FormatErrorText(format, args);
    va_end(args);
    ReportText(position, message.c_str());
}

void CErrorChannel::ReportText(int64_t position, const char* message) {
    if (!m_bQuiet)
        WriteErrorLine(position, message);
}

void CErrorChannel::ReportEngine(int64_t position, const char* message, bool bDamage) {
    if (bDamage && !m_bInImage && !m_bHasPageError) {
        m_bHasPageError = true;
        m_strFirstPageError = message ? message : "";
    }
    if (!m_bHasFirst) {
        m_bHasFirst = true;
        m_strFirstError = message ? message : "";
    }
    // With a budget of 2, five errors print two lines and leave m_nSuppressed at 3. A budget of -1
    // matches neither test, so it never runs out.
    if (m_nBudgetLeft == 0) {
        ++m_nSuppressed;
        return;
    }
    if (m_nBudgetLeft > 0)
        --m_nBudgetLeft;
    ReportText(position, message);
}

int CErrorChannel::CloseBudget() {
    const int suppressed = m_nSuppressed;
    // A second call then returns 0 and prints nothing; the spent budget is not refilled, so later
    // engine errors are counted afresh.
    m_nSuppressed = 0;
    if (suppressed > 0)
        Report(-1, "%d more errors in this document were not shown", suppressed);
    return suppressed;
}

void CErrorChannel::MarkEngineErrors() {
    m_bHasFirst = false;
    m_strFirstError.clear();
    m_bInImage = true;
}

std::string CErrorChannel::TakeFirstEngineError() {
    std::string text = m_bHasFirst ? m_strFirstError : std::string();
    m_bHasFirst = false;
    m_strFirstError.clear();
    m_bInImage = false;
    return text;
}

void CErrorChannel::MarkPageErrors() {
    m_bHasPageError = false;
    m_strFirstPageError.clear();
}

std::string CErrorChannel::TakeFirstPageError() {
    std::string text = m_bHasPageError ? m_strFirstPageError : std::string();
    MarkPageErrors();
    return text;
}

} // namespace pdfobjects
