#include "CDocumentRescue.h"

#include "CBufferedFileStream.h"
#include "CPdf.h"
#include "ObjectNumbers.h"
#include "PdfExceptions.h"

#include <GlobalParams.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <XRef.h>
#include <goo/gfile.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace pdfobjects {

namespace {
// Object numbers above this are not taken from a scan (the engine's table would grow with them).
constexpr int kLargestObjectNumber = 8 * 1024 * 1024;
// The most decoded bytes read from all object streams of a document (their objects are small
// dictionaries; a hostile document could hold many streams that inflate hugely).
constexpr size_t kMaxObjectStreamBytes = 256u << 20;

bool IsPdfSpace(int ch) {
    return ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t' || ch == '\f' || ch == '\0';
}

// The tail of a repaired copy: objects, then a trailer whose startxref points at the trailer
// itself, no table, so that the engine rebuilds the table by scanning the whole copy (which
// also finds the ends of streams whose length is lost). The offset is filled in by OpenCopy.
std::string MakeTail(const std::string& objects, int root, int size) {
    return "\n" + objects + "trailer\n<< /Size " + std::to_string(size) + " /Root " +
           std::to_string(root) + " 0 R >>\nstartxref\n";
}

std::string Obj(int number, const std::string& body) {
    return std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
}

std::string Ref(int number, int generation = 0) {
    return std::to_string(number) + " " + std::to_string(generation) + " R";
}

// A catalog and an empty page tree numbered from first.
std::string EmptyCatalog(int first) {
    return Obj(first, "<< /Type /Catalog /Pages " + Ref(first + 1) + " >>") +
           Obj(first + 1, "<< /Type /Pages /Kids [] /Count 0 >>");
}

struct File {
    std::shared_ptr<GooFile> file;
    int fd = -1;
    std::shared_ptr<GooString> name;
};

// Opens the file with tail after it; null when even the rebuilt table gives no document.
std::unique_ptr<PDFDoc> OpenCopy(const File& file, const std::string& tail) {
    const Goffset fileSize = file.file->size();
    const Goffset trailer = fileSize + static_cast<Goffset>(tail.rfind("trailer"));
    auto pTail = std::make_shared<const std::string>(tail + std::to_string(trailer) + "\n%%EOF\n");
    const Goffset size = fileSize + static_cast<Goffset>(pTail->size());
    auto pStream = new CBufferedFileStream(file.file, file.fd, file.name, 0, false, size,
                                           Object(objNull), std::move(pTail));
    auto pDoc = std::make_unique<PDFDoc>(pStream); // takes the stream
    if (!pDoc->isOk())
        return nullptr;
    return pDoc;
}

// The objects of an object stream as plain "N 0 obj ... endobj" text, for the numbers that the
// table does not hold yet; largest is raised to the largest number seen.
std::string ExpandObjectStream(XRef& xref, Object& objectStream, std::set<int>& taken,
                               int& largest, size_t& budget) {
    Dict* dict = objectStream.streamGetDict();
    const Object count = dict->lookup("N");
    const Object first = dict->lookup("First");
    if (!count.isInt() || !first.isInt() || count.getInt() <= 0 || first.getInt() < 0)
        return "";
    Stream* stream = objectStream.getStream();
    stream->reset();
    std::string data;
    std::vector<unsigned char> buffer(64 * 1024);
    for (int got; data.size() < budget &&
                  (got = stream->doGetChars(static_cast<int>(buffer.size()), buffer.data())) > 0;)
        data.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(got));
    stream->close();
    budget -= std::min(budget, data.size());
    const size_t base = static_cast<size_t>(first.getInt());
    if (base > data.size())
        return "";
    // The header: pairs of object number and offset after First.
    std::vector<std::pair<int, size_t>> entries;
    size_t at = 0;
    auto readNumber = [&](long long& value) {
        while (at < base && IsPdfSpace(static_cast<unsigned char>(data[at])))
            ++at;
        const size_t start = at;
        while (at < base && std::isdigit(static_cast<unsigned char>(data[at])) && at - start < 12)
            ++at;
        if (at == start)
            return false;
        value = std::stoll(data.substr(start, at - start));
        return true;
    };
    for (int k = 0; k < count.getInt(); ++k) {
        long long number = 0, offset = 0;
        if (!readNumber(number) || !readNumber(offset))
            break;
        if (number <= 0 || number > kLargestObjectNumber ||
            static_cast<unsigned long long>(offset) > data.size() - base)
            break;
        entries.emplace_back(static_cast<int>(number), base + static_cast<size_t>(offset));
    }
    std::string text;
    for (size_t k = 0; k < entries.size(); ++k) {
        const int number = entries[k].first;
        const size_t begin = entries[k].second;
        const size_t end = k + 1 < entries.size() ? entries[k + 1].second : data.size();
        if (end <= begin || !taken.insert(number).second)
            continue;
        // Taken by the table already (a plain object of that number): the table's stays.
        if (number < xref.getNumObjects() && xref.getEntry(number, false)->type != xrefEntryFree)
            continue;
        largest = std::max(largest, number);
        text += Obj(number, data.substr(begin, end - begin));
    }
    return text;
}

// Keeps the engine's diagnostics quiet while the copies are made and searched: the damage
// they meet is the document's, and is told once by the caller.
class QuietEngine {
public:
    QuietEngine() : m_bWas(globalParams && globalParams->getErrQuiet()) {
        if (globalParams)
            globalParams->setErrQuiet(true);
    }
    ~QuietEngine() {
        if (globalParams)
            globalParams->setErrQuiet(m_bWas);
    }

private:
    bool m_bWas;
};

} // namespace

CDocumentRescue::Result CDocumentRescue::Open(const char* path, const std::set<ObjectId>& drawn) {
    File file;
    file.file = CPdf::OpenFile(path, file.fd);
    file.name = std::make_shared<GooString>(path);
    Result result;
    std::string expanded; // the objects of object streams, as plain objects
    const ObjectNumbers numbers = ScanObjectNumbers(*file.file, kLargestObjectNumber);
    // The engine's rebuilt table would be sized after the largest number the file names.
    if (numbers.largest > ObjectNumberBound(file.file->size()))
        throw MalformedException(ObjectNumberRefusal(numbers.largest, file.file->size()));
    int largest = numbers.largestWithin;
    std::vector<ObjectId> images;
    {
        QuietEngine quiet;
        // First copy: the plain objects, to find the object streams.
        std::unique_ptr<PDFDoc> pDoc = OpenCopy(file, MakeTail(EmptyCatalog(largest + 1),
                                                               largest + 1, largest + 3));
        if (!pDoc)
            throw MalformedException("the document could not be repaired");
        XRef* pXRef = pDoc->getXRef();
        std::set<int> taken;
        size_t budget = kMaxObjectStreamBytes;
        for (int n = 1; n < pXRef->getNumObjects() && n <= largest; ++n) {
            XRefEntry* pEntry = pXRef->getEntry(n, false);
            if (pEntry->type != xrefEntryUncompressed)
                continue;
            Object object = pXRef->fetch(n, pEntry->gen);
            if (object.isStream() && object.streamGetDict()->is("ObjStm") && budget > 0)
                expanded += ExpandObjectStream(*pXRef, object, taken, largest, budget);
        }
        pDoc.reset();

        // Second copy: every object, to find the images, the thumbnails and the masks.
        pDoc = OpenCopy(file, MakeTail(expanded + EmptyCatalog(largest + 1), largest + 1,
                                       largest + 3));
        if (!pDoc)
            throw MalformedException("the document could not be repaired");
        pXRef = pDoc->getXRef();
        std::set<int> excluded;
        std::vector<ObjectId> candidates;
        auto exclude = [&excluded](const Object& ref) {
            if (ref.isRef())
                excluded.insert(ref.getRefNum());
        };
        for (int n = 1; n < pXRef->getNumObjects() && n <= largest; ++n) {
            XRefEntry* pEntry = pXRef->getEntry(n, false);
            if (pEntry->type == xrefEntryFree)
                continue;
            const int generation = pEntry->type == xrefEntryUncompressed ? pEntry->gen : 0;
            Object object = pXRef->fetch(n, generation);
            if (object.isStream()) {
                Dict* dict = object.streamGetDict();
                if (dict->lookupNF("Subtype").isName("Image")) {
                    candidates.emplace_back(n, generation);
                    exclude(dict->lookupNF("SMask"));
                    exclude(dict->lookupNF("Mask"));
                }
            } else if (object.isDict() && object.dictIs("Page")) {
                exclude(object.dictLookupNF("Thumb"));
            }
        }
        for (const ObjectId& id : candidates)
            if (!excluded.count(id.first) && !drawn.count(id))
                images.push_back(id);
    }
    if (images.empty())
        return result;

    // The copy that draws them: a page per image, after every object of the file.
    const int tree = largest + 1;
    const int catalog = largest + 2;
    std::string objects = expanded;
    std::string kids;
    int next = largest + 3;
    for (const ObjectId& id : images) {
        const int page = next++;
        const int content = next++;
        const std::string draw = "q 1 0 0 1 0 0 cm /I Do Q";
        objects += Obj(page, "<< /Type /Page /Parent " + Ref(tree) +
                                 " /MediaBox [0 0 1 1] /Resources << /XObject << /I " +
                                 Ref(id.first, id.second) + " >> >> /Contents " + Ref(content) +
                                 " >>");
        objects += Obj(content, "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" +
                                    draw + "\nendstream");
        kids += Ref(page) + " ";
    }
    objects += Obj(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                             std::to_string(images.size()) + " >>");
    objects += Obj(catalog, "<< /Type /Catalog /Pages " + Ref(tree) + " >>");
    std::unique_ptr<PDFDoc> pDoc;
    {
        QuietEngine quiet;
        pDoc = OpenCopy(file, MakeTail(objects, catalog, next));
    }
    if (!pDoc || pDoc->getXRef()->getRootNum() != catalog ||
        pDoc->getNumPages() != static_cast<int>(images.size()))
        throw MalformedException("the repaired document could not be read");
    result.pdf = std::shared_ptr<CPdf>(new CPdf(std::move(pDoc), false, std::make_shared<bool>(true)));
    result.images = std::move(images);
    return result;
}

} // namespace pdfobjects
