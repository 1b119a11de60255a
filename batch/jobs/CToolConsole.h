#pragma once
// The tool's two output streams: what the user asked for on standard output, status lines and
// relayed diagnostics on standard error, and a progress line on a terminal that is wiped
// before anything else is printed. A reader that stops reading (`| head -1`) does not stop the
// run: further output is dropped.
#include <ostream>
#include <string>

class CToolConsole {
public:
    // bProgress: err is a terminal, so a progress line may be drawn there.
    CToolConsole(std::ostream& out, std::ostream& err, bool bProgress);

    // Writes text (whole lines) to out and flushes it. After a failed write the rest is dropped;
    // OutError() then tells the error number (EPIPE when the reader went away).
    void Out(const std::string& text);
    // Writes line and a line end to err.
    void ErrLine(const std::string& line);
    // Draws text as the progress line (only with bProgress), replacing the previous one.
    void Progress(const std::string& text);
    // Wipes the progress line, if one is drawn.
    void ClearProgress();

    // 0, or the error number of the first failed write to out.
    int OutError() const { return m_nOutError; }
    // Flushes err (before something else writes to the same file directly).
    void FlushErr();

private:
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_bProgress;
    bool m_bProgressShown = false;
    int m_nOutError = 0;
};
