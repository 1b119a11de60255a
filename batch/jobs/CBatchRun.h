#pragma once
// The batch of one run: the planned documents handed to the worker pool (by pool job number),
// their results put back in input order and reported, with the documents an earlier report
// already holds (--resume) reported in their place. The listing records wait in a
// CListingSpool, the --clean bookkeeping is a CStaleFiles, the lines of the report go through a
// CReporter.
#include "CListingSpool.h"
#include "CStaleFiles.h"
#include "CWorkerPool.h"
#include "JobOptions.h"
#include "JobPlan.h"
#include "OutcomeJson.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class COutputLock;
class CReporter;
class CResumeReport;
class CTarArchive;
class CToolConsole;

class CBatchRun : public CWorkerPool::CClient {
public:
    // Exports one planned document, in a worker process.
    using DocumentExport =
        std::function<void(const PlannedJob&, CExportProgress&,
                            const std::function<void(const ImageRecord&)>&, ExportOutcome&)>;

    // Everything is borrowed for the run's life. resume: the earlier report of --resume, or
    // null (matched here, against the input facts taken now). output: the output folder held
    // since the run began, through which --clean removes; null for a listing (nothing removed).
    CBatchRun(const JobOptions& opt, const std::vector<PlannedJob>& plan, CToolConsole& console,
              CReporter& reporter, CResumeReport* resume, const COutputLock* output,
              DocumentExport exportDocument);

    // The documents to hand to the pool, and the planned document of pool job index.
    size_t ExportCount() const { return m_exported.size(); }
    const PlannedJob& Exported(size_t index) const { return m_plan[m_exported[index]]; }

    // The temporary path of the document read from standard input, reported as "-".
    void SetStdinPath(const std::string& path) { m_stdinPath = path; }
    // --tar: the archive the files go into (borrowed); null: they stay in the folder.
    void SetArchive(CTarArchive* archive) { m_pArchive = archive; }
    // True once the archive could not take a document's files (the run was stopped there).
    bool IsArchiveBroken() const { return m_bArchiveBroken; }

    void Export(size_t index, CExportProgress& progress,
                const std::function<void(const ImageRecord&)>& onImage,
                ExportOutcome& outcome) override;
    void OnImage(size_t index, const ImageRecord& record) override;
    void OnPages(size_t index, int pageCount) override;
    void OnPageDone(size_t index, int page) override;
    void OnWorkerLine(size_t index, const std::string& line) override;
    void OnFinished(size_t index, const ExportOutcome* outcome, const std::string& crash) override;

    // Prints the results that are next in input order; bAll: every result there is, skipping
    // documents that never ran (after a stop).
    void PrintReady(bool bAll);

private:
    struct Result {
        bool bOutcome;
        ExportOutcome outcome;
        std::string failure;
        std::string failureCode;
    };

    void MatchResumed();
    void ReportResumed(size_t k);
    void PrintPendingLines(size_t k);
    // --tar: document k's files into the archive before it is reported. On failure the run
    // stops (as on SIGTERM) and neither k nor any later document is reported.
    bool AddToArchive(size_t k);
    // A root or file as reported: the archive's name with --tar.
    std::string Named(const std::string& path) const;
    void DrawProgress(size_t index, int page);
    // The start of document k's --json line ("" without --json).
    std::string JsonHead(size_t k) const;
    // An input as reported: "-" for the document read from standard input.
    std::string Shown(const std::string& input) const {
        return !m_stdinPath.empty() && input == m_stdinPath ? "-" : input;
    }

    const JobOptions& m_opt;
    const std::vector<PlannedJob>& m_plan;
    CToolConsole& m_console;
    CReporter& m_reporter;
    CResumeReport* m_resume;
    const COutputLock* m_output; // the output folder as the run began; null for a listing
    DocumentExport m_export;
    CListingSpool m_listings; // by plan entry, until reported
    std::vector<size_t> m_listWidths; // of the terminal's table; empty until its header is out
    CStaleFiles m_stale;      // --clean
    std::string m_stdinPath;
    std::vector<DocumentFacts> m_facts; // by plan entry
    std::vector<size_t> m_exported; // plan entries handed to the pool, by pool job number
    std::vector<std::unique_ptr<Result>> m_results;            // by plan entry, until printed
    std::map<size_t, std::vector<std::string>> m_pendingLines; // by plan entry, until printed
    size_t m_nNext = 0;
    std::map<size_t, int> m_pageCounts; // of the running documents, by pool job number
    CTarArchive* m_pArchive = nullptr;
    std::map<size_t, std::vector<std::string>> m_archiveFiles; // --tar: by plan entry, in order
    bool m_bArchiveBroken = false;
};
