/*
 * Keeps apart the record text of documents that finish out of order, so output comes out one
 * document at a time. Add prints at once for the document whose turn it is and otherwise spools;
 * Open drains what waited; Forget drops the entry and its count.
 */
#include "CListingSpool.h"

#include "CToolConsole.h"

CListingSpool::~CListingSpool() {
    for (auto& [k, listing] : m_listings)
        if (listing.spool)
            std::fclose(listing.spool);
}

size_t CListingSpool::Records(size_t k) const {
    const auto found = m_listings.find(k);
    return found == m_listings.end() ? 0 : found->second.records;
}

void CListingSpool::Add(size_t k, const std::string& text, bool bNext) {
    Listing& listing = m_listings[k];
    ++listing.records;
    if (bNext) {
        // Open marks the listing open even with an empty head, and a head passed later is then not
        // written. So the caller's own Open with the real head has to come before this.
        Open(k, "");
        m_console.Out(text);
        return;
    }
    // Records that wait wait in a file, not in memory.
    if (!listing.spool)
        listing.spool = std::tmpfile();
    if (listing.spool)
        std::fwrite(text.data(), 1, text.size(), listing.spool);
    else
        listing.held += text;
}

bool CListingSpool::Open(size_t k, const std::string& head) {
    const auto found = m_listings.find(k);
    if (found == m_listings.end())
        return false;
    Listing& listing = found->second;
    if (!listing.bOpen) {
        listing.bOpen = true;
        if (!head.empty())
            m_console.Out(head);
    }
    if (listing.spool) {
        // Rewinding also flushes the stream, which stdio requires between writing and reading.
        std::rewind(listing.spool);
        std::vector<char> chunk(1 << 16);
        size_t got;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), listing.spool)) > 0)
            m_console.Out(std::string(chunk.data(), got));
        std::fclose(listing.spool);
        listing.spool = nullptr;
    }
    if (!listing.held.empty()) {
        m_console.Out(listing.held);
        listing.held.clear();
    }
    return true;
}

void CListingSpool::Forget(size_t k) {
    const auto found = m_listings.find(k);
    if (found == m_listings.end())
        return;
    if (found->second.spool)
        std::fclose(found->second.spool);
    m_listings.erase(found);
}
