#pragma once
// --report FILE: the JSON Lines report written to a file of its own. The lines go to a
// temporary beside FILE, flushed to the file system as they are written; once the first line is
// out, the temporary is FILE.part, so a run cut short (SIGKILL, a lost node) leaves FILE.part,
// a report that --resume reads; at the end of the run it is renamed over FILE. FILE itself is
// replaced only by a whole report, so "--resume FILE --report FILE" reads the earlier report
// while the new one is written.
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

class CResumeReport;

class CReportFile {
public:
    CReportFile();
    CReportFile(const CReportFile&) = delete;
    CReportFile& operator=(const CReportFile&) = delete;
    // Removes the temporary when nothing was written (a run refused before its report began).
    ~CReportFile();

    // Creates the temporary (hidden, private to the user until Finish) in FILE's folder. False
    // with the system's reason in error when it cannot be made there.
    bool Open(const std::string& path, std::string& error);

    // The report's stream: each flush writes what it holds to the file. A write that fails
    // does not fail the stream; Finish reports it.
    std::ostream& Stream() { return m_stream; }

    // The end of the run whose exit status is status. When the report was begun: syncs it and
    // renames it over FILE; a failed write or rename is told on err (the partial report stays
    // as FILE.part) and makes the status at least 1. Returns the status. Call once.
    int Finish(int status, std::ostream& err);

    // The name of the report a run cut short left: FILE.part.
    static std::string PartialPath(const std::string& path);

private:
    class CBuffer : public std::streambuf {
    public:
        explicit CBuffer(CReportFile& owner) : m_owner(owner) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

    private:
        CReportFile& m_owner;
        std::string m_pending;
    };

    // Writes bytes to the temporary (renamed to FILE.part before the first); keeps the first
    // error.
    void Write(const std::string& bytes);

    CBuffer m_buffer;
    std::ostream m_stream;
    std::string m_path;
    std::string m_temporary; // its current name
    int m_fd = -1;
    bool m_bBegun = false; // a byte was written: the temporary is FILE.part
    int m_error = 0;       // the first write error
};

// --resume path: opens the earlier report into resume, and after it the FILE.part that a run cut
// short left beside it (its lines count over the report's). With neither there: when bOwnReport
// (the run's --report is path) bOpened is false and the run starts afresh; otherwise false, with
// the system's reason in error.
bool OpenEarlierReports(CResumeReport& resume, const std::string& path, bool bOwnReport,
                        bool& bOpened, std::string& error);
