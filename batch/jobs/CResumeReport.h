#pragma once
// --resume REPORT: the earlier --json report, read once and matched against this run's
// documents; the lines of those it may skip are read again from it when they are reported.
#include "ResumeReport.h"

#include <cstdint>
#include <string>
#include <vector>

class CResumeReport {
public:
    CResumeReport() = default;
    CResumeReport(const CResumeReport&) = delete;
    CResumeReport& operator=(const CResumeReport&) = delete;
    ~CResumeReport();

    // Opens the report; false with the system's reason in error. A report that is standard
    // output itself (already emptied by the shell, or being appended to) is refused. Called again,
    // adds a report that is read after the earlier ones, as if they were concatenated.
    bool Open(const std::string& path, std::string& error);

    // Reads the report and matches it against candidates (by input, exact bytes, "" for none;
    // of several lines for one input the last counts): candidate k is resumed when CheckResume
    // allows it and every file that line names as written is still a regular file of its size.
    // Lines that cannot be read (a last line cut short) are skipped. Call once, after Open.
    void Match(const std::vector<ResumeCandidate>& candidates, const ResumeChoices& choices);

    // Whether candidate k is resumed.
    bool IsResumed(size_t k) const { return k < m_matches.size() && m_matches[k].length > 0; }
    // The status of resumed candidate k, and its written images (for the run's totals).
    DocumentStatus Status(size_t k) const { return m_matches[k].status; }
    ExportOutcome Totals(size_t k) const;
    // The line of resumed candidate k marked "resumed"; false when the report cannot be read.
    bool Line(size_t k, std::string& line) const;

    // The lines skipped as unreadable.
    size_t UnreadableLines() const { return m_unreadable; }

private:
    struct Matched {
        size_t file = 0; // the report it is in, by Open order
        int64_t offset = 0;
        size_t length = 0; // 0: not resumed
        DocumentStatus status = DocumentStatus::Failed;
        int written[kImageKinds] = {0, 0, 0, 0};
        int64_t bytes = 0;
        int skippedSmall = 0;
    };

    std::vector<int> m_fds; // by Open order
    std::vector<Matched> m_matches;
    size_t m_unreadable = 0;
};
