/*
 * Turns each document's result into its status line, its JSON line and its share of the run's
 * totals, while the exit status builds up beside them. Report handles documents of this run and
 * ReportResumed those carried over; both feed m_totals, which Finish prints, so Finish belongs
 * after the last of them. JSON goes to standard output through the console, the rest to standard
 * error.
 */
#include "CReporter.h"

#include "CToolConsole.h"
#include "EscapedText.h"
#include "ExportToolRun.h"
#include "ResumeReport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

CReporter::CReporter(const JobOptions& opt, CToolConsole& console, bool bOutTerminal)
    : m_opt(opt), m_console(console), m_bOutTerminal(bOutTerminal), m_nExit(kExitDone),
      m_totals(opt.bList) {}

void CReporter::Report(const std::string& input, const std::string& root,
                       const ExportOutcome* outcome, const std::string& reason,
                       const std::string& reasonCode, DocumentFacts facts, bool bHeadWritten) {
    DocumentStatus status = DocumentStatus::Failed;
    std::string why = reason;
    std::string line;
    facts.reasonCode = reasonCode;
    if (outcome) {
        status = StatusOf(*outcome);
        why = ReasonOf(*outcome, m_opt.bPasswordGiven);
        facts.reasonCode = ReasonCode(*outcome, m_opt.bPasswordGiven);
        line = StatusLine(input, root, *outcome, m_opt.bList, m_opt.bPasswordGiven);
        // The exit status is raised through max here and below, so a later, milder result cannot
        // lower it.
        if (outcome->failure == DocumentFailure::EngineNotStarted)
            m_nExit = std::max<int>(m_nExit, kExitNoEngine);
    } else {
        // Control characters are escaped for this line, while the JSON functions get the raw input
        // and reason.
        line = "Failed: " + pdfobjects::EscapeControls(input) + ": " +
               pdfobjects::EscapeControls(reason);
    }
    if (status != DocumentStatus::Done)
        m_nExit = std::max<int>(m_nExit, kExitFailed);
    m_totals.Add(status, outcome, facts.bResumed);
    // When the head went out earlier, just the tail is added, which completes the same line.
    if (m_opt.bJson)
        m_console.Out((bHeadWritten ? "" : ReportJsonHead(input, root, facts)) +
                      ReportJsonTail(status, why, outcome, facts) + "\n");
    m_console.ErrLine(line);
}

void CReporter::ReportResumed(const std::string& input, const std::string& root,
                              DocumentStatus status, const ExportOutcome& totals,
                              const std::string& jsonLine) {
    // A failure carried over from the earlier report still makes this run's exit status a failure.
    if (status != DocumentStatus::Done)
        m_nExit = std::max<int>(m_nExit, kExitFailed);
    m_totals.Add(status, &totals, true);
    if (m_opt.bJson)
        m_console.Out(jsonLine + "\n");
    m_console.ErrLine(ResumedStatusLine(input, root, status));
}

void CReporter::Finish(double seconds, int signal) {
    if (m_opt.bJson)
        m_console.Out(m_totals.Json(seconds, signal) + "\n");
    m_console.ErrLine(m_totals.Line(seconds));
    if (signal != 0)
        m_console.ErrLine("Interrupted");
}

int CReporter::ExitStatus() {
    const int error = m_console.OutError();
    if (error != 0 && error != EPIPE && !m_bOutErrorTold) {
        m_bOutErrorTold = true;
        m_console.ErrLine(std::string("folinex-export: cannot write to standard output: ") +
                          std::strerror(error));
    }
    // Worked out anew at each call and not stored in m_nExit. EPIPE, a reader that closed the
    // pipe, leaves the status as it was.
    return error != 0 && error != EPIPE ? std::max<int>(m_nExit, kExitFailed) : m_nExit;
}
