#pragma once
// One export's diagnostics: whether they are written at all, how many of the engine's own errors
// are printed before the rest are only counted, and the first engine error of the image in hand.
// Lines go to standard error as "Error: <message>" or "Error (<position>): <message>", one write
// each, flushed at once.
//
// The engine's error callback is process-wide and carries no data pointer, so it reaches the
// channel through the thread it runs on: a channel is the calling thread's current one from its
// construction to its destruction (channels nest; the previous one is current again after). Two
// exports on two threads therefore never share a channel. Construct, use and destroy a channel on
// one thread.
#include <cstdint>
#include <string>

namespace pdfobjects {

class CErrorChannel {
public:
    // bQuiet: nothing is written. maxEngineLines: engine errors printed before the rest are only
    // counted; -1: all are printed.
    explicit CErrorChannel(bool bQuiet = false, int maxEngineLines = -1);
    ~CErrorChannel();
    CErrorChannel(const CErrorChannel&) = delete;
    CErrorChannel& operator=(const CErrorChannel&) = delete;

    // The calling thread's current channel; null when none is.
    static CErrorChannel* Current();

    // Writes one diagnostic unless quiet; position < 0 means no file position is known.
    void Report(int64_t position, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    void ReportText(int64_t position, const char* message);
    // One error of the engine itself: remembered when it is the first since MarkEngineErrors,
    // counted, and written like ReportText while the budget of printed lines lasts. bDamage: an
    // error in the document (not a warning), which may be a page's (TakeFirstPageError).
    void ReportEngine(int64_t position, const char* message, bool bDamage = true);

    // Writes one line saying how many engine errors were not printed (none when all were) and
    // returns that number.
    int CloseBudget();

    // Forgets the first engine error remembered so far; TakeFirstEngineError returns the text of
    // the first engine error since then ("" when none) and forgets it; HasEngineError tells
    // whether one came, forgetting nothing.
    void MarkEngineErrors();
    std::string TakeFirstEngineError();
    bool HasEngineError() const { return m_bHasFirst; }

    // The page's own errors: TakeFirstPageError returns the first engine error of damage since
    // MarkPageErrors that came outside an image's decoding (between MarkEngineErrors and
    // TakeFirstEngineError, where it is the image's warning), "" when none, and forgets it.
    void MarkPageErrors();
    std::string TakeFirstPageError();
    bool HasPageError() const { return m_bHasPageError; }

    bool IsQuiet() const { return m_bQuiet; }

private:
    bool m_bQuiet;
    int m_nBudgetLeft; // -1: no budget
    int m_nSuppressed = 0;
    bool m_bHasFirst = false;
    std::string m_strFirstError;
    bool m_bInImage = false; // between MarkEngineErrors and TakeFirstEngineError
    bool m_bHasPageError = false;
    std::string m_strFirstPageError;
    CErrorChannel* m_pPrevious;
};

} // namespace pdfobjects
