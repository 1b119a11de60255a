#pragma once
// Prints what became of the documents of a run, in input order, and keeps the exit status: each
// document's status line on standard error, its --json line, and the run's summary.
#include "CRunTotals.h"
#include "JobOptions.h"
#include "OutcomeJson.h"
#include "StatusLine.h"

#include <string>

class CToolConsole;

class CReporter {
public:
    // opt and console are borrowed for the reporter's life. bOutTerminal: standard output is a
    // terminal (--list draws a table).
    CReporter(const JobOptions& opt, CToolConsole& console, bool bOutTerminal);

    // outcome null: the document failed before or outside its export, with reason and its
    // reason code. facts: the input's, taken before its export. bHeadWritten: the start of its
    // --json line, and its images, are out already.
    void Report(const std::string& input, const std::string& root, const ExportOutcome* outcome,
                const std::string& reason, const std::string& reasonCode, DocumentFacts facts,
                bool bHeadWritten);
    // A document taken from the earlier report: its line as read from there (--resume).
    void ReportResumed(const std::string& input, const std::string& root, DocumentStatus status,
                       const ExportOutcome& totals, const std::string& jsonLine);
    // A sharded run: the summary records the share and the list it is a share of.
    void SetShard(const ShardRecord& shard) { m_totals.SetShard(shard); }
    // The end of the run: its summary on standard error, and as the last line of --json.
    // signal: the stop signal, or 0.
    void Finish(double seconds, int signal);

    bool IsOutTerminal() const { return m_bOutTerminal; }
    // The exit status so far, with a write error on standard output other than a reader that
    // went away (told once on standard error).
    int ExitStatus();

private:
    const JobOptions& m_opt;
    CToolConsole& m_console;
    bool m_bOutTerminal;
    int m_nExit = 0;
    bool m_bOutErrorTold = false;
    CRunTotals m_totals;
};
