#include "CPdf.h"

#include "CBufferedFileStream.h"
#include "CPage.h"
#include "ObjectNumbers.h"
#include "PdfExceptions.h"

#include <Catalog.h>

#include <ErrorCodes.h>
#include <PDFDoc.h>
#include <XRef.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <string>

namespace pdfobjects {

namespace {
// Page tree nodes walked to count its pages; a larger tree is taken at its word.
constexpr int kMaxPageTreeNodes = 1 << 20;

// Adds the pages below node to pages (a node with /Kids holds pages, any other dictionary is
// one); false when the walk went past its bound. Each node is walked once.
bool CountPages(XRef* xref, const Object& node, std::set<std::pair<int, int>>& seen, int& nodes,
                int& pages) {
    if (++nodes > kMaxPageTreeNodes)
        return false;
    if (node.isRef() && !seen.insert({node.getRef().num, node.getRef().gen}).second)
        return true;
    Object dict = node.isRef() ? xref->fetch(node.getRef()) : node.copy();
    if (!dict.isDict())
        return true;
    Object kids = dict.dictLookup("Kids");
    if (!kids.isArray()) {
        ++pages;
        return true;
    }
    for (int i = 0; i < kids.arrayGetLength(); ++i)
        if (!CountPages(xref, kids.arrayGetNF(i), seen, nodes, pages))
            return false;
    return true;
}
// The engine's own wording for a document that cannot be read.
std::string DescribeOpenError(int code) {
    switch (code) {
    case errBadCatalog:
        return "Couldn't read the page catalog";
    case errDamaged:
        return "PDF file was damaged and couldn't be repaired";
    case errFileIO:
        return "File I/O error";
    default:
        return "Couldn't read the document (error " + std::to_string(code) + ")";
    }
}
} // namespace

CPdf::CPdf(std::unique_ptr<PDFDoc> pDoc, bool bNeedsPassword, std::shared_ptr<bool> pRepaired)
    : m_pDoc(std::move(pDoc)), m_bNeedsPassword(bNeedsPassword), m_pRepaired(std::move(pRepaired)) {
}

CPdf::~CPdf() = default;

std::shared_ptr<GooFile> CPdf::OpenFile(const char* path, int& fd) {
    if (!path)
        throw OpenException();
    // Non-blocking, so that a FIFO cannot hang the open; only regular files are documents (a
    // folder opens for reading on this system, and would read as a damaged file).
    fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw OpenException(std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool bFolder = S_ISDIR(st.st_mode);
        close(fd);
        throw OpenException(bFolder ? std::strerror(EISDIR) : "not a regular file");
    }
    std::shared_ptr<GooFile> file = GooFile::open(fd); // owns fd from here
    if (!file)
        throw OpenException();
    return file;
}

std::shared_ptr<CPdf> CPdf::getInstance(const char* path, const std::string& password) {
    int fd = -1;
    std::shared_ptr<GooFile> file = OpenFile(path, fd);
    Goffset size = file->size();
    std::shared_ptr<GooFile> scanned = file; // read again if the table must be rebuilt
    auto pStream = new CBufferedFileStream(std::move(file), fd, std::make_shared<GooString>(path),
                                           0, false, size, Object(objNull));
    std::optional<GooString> credentials;
    if (!password.empty())
        credentials.emplace(password);
    auto pRepaired = std::make_shared<bool>(false);
    // The engine rebuilds its table by scanning the file, sized after the largest object number
    // it finds: a file naming a number it cannot hold is closed before that, read as empty.
    auto pRefusal = std::make_shared<std::string>();
    auto onRebuild = [pRepaired, pRefusal, pStream, scanned, size] {
        if (*pRepaired)
            return;
        *pRepaired = true;
        const int64_t largest = ScanObjectNumbers(*scanned, 0).largest;
        if (largest > ObjectNumberBound(size)) {
            *pRefusal = ObjectNumberRefusal(largest, size);
            pStream->CloseFile();
        }
    };
    auto pDoc = std::make_unique<PDFDoc>(pStream, credentials, credentials, nullptr,
                                         onRebuild); // takes the stream
    bool bNeedsPassword = false;
    if (!pRefusal->empty())
        throw MalformedException(*pRefusal);
    if (!pDoc->isOk()) {
        int code = pDoc->getErrorCode();
        if (code == errOpenFile)
            throw OpenException();
        if (code != errEncrypted)
            throw MalformedException(DescribeOpenError(code));
        bNeedsPassword = true;
    }
    // No page image needs the interactive form's field tree, which the engine would otherwise
    // build whole (every path through it) at the first annotation; widgets keep their own
    // appearance streams.
    if (!bNeedsPassword && pDoc->getCatalog() && pDoc->getCatalog()->isOk())
        *pDoc->getCatalog()->getAcroForm() = Object(objNull);
    return std::shared_ptr<CPdf>(new CPdf(std::move(pDoc), bNeedsPassword, std::move(pRepaired)));
}

std::string CPdf::getPageTreeProblem() {
    CheckReadable();
    Object catalog = m_pDoc->getXRef()->getCatalog();
    if (!catalog.isDict())
        return "the document's catalog cannot be read";
    Object pages = catalog.dictLookup("Pages");
    if (!pages.isDict())
        return "the page tree cannot be read";
    if (!pages.dictLookup("Count").isNum() && !pages.dictIs("Page"))
        return "the page tree has no page count";
    // A count that disagrees with the pages below it (0, or more than there are) leaves pages
    // that the engine does not hand out, or hands out pages it cannot find.
    std::set<std::pair<int, int>> seen;
    int nodes = 0, found = 0;
    const int declared = getPageCount();
    if (CountPages(m_pDoc->getXRef(), catalog.dictLookupNF("Pages"), seen, nodes, found) &&
        found != declared)
        return "the page tree holds " + std::to_string(found) +
               (found == 1 ? " page" : " pages") + " but reads as " + std::to_string(declared);
    return "";
}

void CPdf::CheckReadable() const {
    if (m_bNeedsPassword)
        throw EncryptedException();
}

int CPdf::getPageCount() {
    CheckReadable();
    int count = m_pDoc->getNumPages();
    // A negative count from the engine becomes 0, so getPage then rejects every number.
    return count > 0 ? count : 0;
}

std::shared_ptr<CPage> CPdf::getPage(int n) {
    int count = getPageCount();
    if (n < 1 || n > count)
        throw std::out_of_range("Page " + std::to_string(n) + " is out of range");
    // Loads the page now, so that a broken one fails here and not first when it is drawn.
    if (!m_pDoc->getPage(n))
        throw MalformedException("Page " + std::to_string(n) + " cannot be read");
    // Needs this object to be held by a shared_ptr already, as getInstance arranges.
    return std::make_shared<CPage>(shared_from_this(), n);
}

} // namespace pdfobjects
