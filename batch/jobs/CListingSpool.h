#pragma once
// The --list and --json records of the documents of a run, as they came from the workers:
// those of the document next to report go straight out, the others wait in a temporary file
// (in memory where none can be made) until their document is next.
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class CToolConsole;

class CListingSpool {
public:
    explicit CListingSpool(CToolConsole& console) : m_console(console) {}
    ~CListingSpool();
    CListingSpool(const CListingSpool&) = delete;
    CListingSpool& operator=(const CListingSpool&) = delete;

    // How many records document k has had so far.
    size_t Records(size_t k) const;
    // A record's text for document k; bNext: k is next to report and its records go straight
    // out (after Open, which this calls).
    void Add(size_t k, const std::string& text, bool bNext);
    // Once document k is next to report: writes head (the first time) and the records held for
    // it. False when it had none (nothing is written).
    bool Open(size_t k, const std::string& head);
    // Document k has been reported.
    void Forget(size_t k);

private:
    struct Listing {
        size_t records = 0;
        bool bOpen = false;         // its records go straight out
        FILE* spool = nullptr;      // records that came before it was next to report
        std::string held;           // the same where no temporary file could be made
    };

    CToolConsole& m_console;
    std::map<size_t, Listing> m_listings; // by plan entry, until reported
};
