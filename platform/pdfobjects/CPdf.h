#pragma once
// An open PDF document. Documents are handed out as shared pointers; the last release closes the
// file. Use between InitEngine and DestroyEngine, from one thread at a time.
#include <list>
#include <memory>
#include <string>

class GooFile;
class PDFDoc;

namespace pdfobjects {

class CPage;

class CPdf : public std::enable_shared_from_this<CPdf> {
public:
    // Opens path (in the system's code page), only for reading. Throws OpenException when it
    // cannot be opened or is not a regular file, MalformedException when its structure cannot be read. An
    // encrypted document opens with password as its user or owner password (empty: none); when
    // that does not open it, getPageCount and getPage throw EncryptedException.
    static std::shared_ptr<CPdf> getInstance(const char* path,
                                             const std::string& password = std::string());

    ~CPdf();
    CPdf(const CPdf&) = delete;
    CPdf& operator=(const CPdf&) = delete;

    // Number of pages (0 for a document without pages). Throws EncryptedException.
    int getPageCount();

    // Page n, counted from 1. Throws std::out_of_range outside 1..getPageCount(),
    // MalformedException when the page cannot be found (a page count larger than the pages the
    // document has), EncryptedException as getPageCount.
    // The page keeps the document alive.
    std::shared_ptr<CPage> getPage(int n);

    // True once the engine had to rebuild the document's cross-reference table (at the open or
    // later, when an object was not where the table said).
    bool wasRepaired() const { return *m_pRepaired; }

    // "" when the document has a page tree whose pages agree with getPageCount; else why not
    // (no page tree, no page count, or a count that is not the number of pages below it).
    std::string getPageTreeProblem();

private:
    friend class CPage;
    friend class CDocumentRescue;
    friend class CContentRepair;
    explicit CPdf(std::unique_ptr<PDFDoc> pDoc, bool bNeedsPassword,
                  std::shared_ptr<bool> pRepaired);
    // Opens path as getInstance does: the file and its descriptor (owned by the file).
    static std::shared_ptr<GooFile> OpenFile(const char* path, int& fd);
    void CheckReadable() const;

    // Content that CContentRepair put in the document's place; declared first so that it
    // outlives the document, whose objects point into it.
    std::list<std::string> m_repairedContent;
    std::unique_ptr<PDFDoc> m_pDoc;
    bool m_bNeedsPassword;
    std::shared_ptr<bool> m_pRepaired; // set by the engine's callback
};

} // namespace pdfobjects
