/*
 * Keeps a redrawable progress line from mixing with other output: Out and ErrLine both wipe it
 * first, and m_bProgressShown records whether there is one to wipe.
 */
#include "CToolConsole.h"

#include <cerrno>

CToolConsole::CToolConsole(std::ostream& out, std::ostream& err, bool bProgress)
    : m_out(out), m_err(err), m_bProgress(bProgress) {}

void CToolConsole::Out(const std::string& text) {
    ClearProgress();
    if (m_nOutError != 0)
        return;
    // A stream failure need not set errno, so a stale value is cleared first and EIO stands in for
    // none.
    errno = 0;
    m_out << text << std::flush;
    if (!m_out)
        m_nOutError = errno != 0 ? errno : EIO;
}

void CToolConsole::ErrLine(const std::string& line) {
    ClearProgress();
    m_err << line << '\n' << std::flush;
}

void CToolConsole::Progress(const std::string& text) {
    if (!m_bProgress)
        return;
    m_err << "\r\033[K" << text << std::flush;
    m_bProgressShown = true;
}

void CToolConsole::ClearProgress() {
    if (!m_bProgressShown)
        return;
    m_err << "\r\033[K" << std::flush;
    m_bProgressShown = false;
}

void CToolConsole::FlushErr() {
    m_err << std::flush;
}
