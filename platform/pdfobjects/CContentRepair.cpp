#include "CContentRepair.h"

#include "CPdf.h"

// The engine's Object.h must come before its Dict.h.
#include <Object.h>
#include <Dict.h>
#include <Lexer.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <XRef.h>

#include <cstring>
#include <utility>
#include <vector>

namespace pdfobjects {

namespace {

// The operators that take a fixed number of operands, with that number; the others (SC, sc,
// SCN, scn) take a varying number, and unknown ones are ignored by the engine.
int OperandsOf(const char* op) {
    static const struct {
        const char* name;
        int operands;
    } kTable[] = {
        {"\"", 3}, {"'", 1},   {"B", 0},   {"B*", 0}, {"BDC", 2}, {"BI", 0}, {"BMC", 1},
        {"BT", 0}, {"BX", 0},  {"CS", 1},  {"DP", 2}, {"Do", 1},  {"EI", 0}, {"EMC", 0},
        {"ET", 0}, {"EX", 0},  {"F", 0},   {"G", 1},  {"ID", 0},  {"J", 1},  {"K", 4},
        {"M", 1},  {"MP", 1},  {"Q", 0},   {"RG", 3}, {"S", 0},   {"T*", 0}, {"TD", 2},
        {"TJ", 1}, {"TL", 1},  {"Tc", 1},  {"Td", 2}, {"Tf", 2},  {"Tj", 1}, {"Tm", 6},
        {"Tr", 1}, {"Ts", 1},  {"Tw", 1},  {"Tz", 1}, {"W", 0},   {"W*", 0}, {"b", 0},
        {"b*", 0}, {"c", 6},   {"cm", 6},  {"cs", 1}, {"d", 2},   {"d0", 2}, {"d1", 6},
        {"f", 0},  {"f*", 0},  {"g", 1},   {"gs", 1}, {"h", 0},   {"i", 1},  {"j", 1},
        {"k", 4},  {"l", 2},   {"m", 2},   {"n", 0},  {"q", 0},   {"re", 4}, {"rg", 3},
        {"ri", 1}, {"s", 0},   {"sh", 1},  {"v", 4},  {"w", 1},   {"y", 4},
    };
    for (const auto& entry : kTable)
        if (std::strcmp(entry.name, op) == 0)
            return entry.operands;
    return -1;
}

bool IsSpace(int ch) {
    return ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t' || ch == '\f' || ch == '\0';
}

// Where an inline image's data that starts at from ends: just past its "EI", taken as the first
// "EI" between white space (or the end); content.size() when there is none.
size_t InlineImageEnd(const std::string& content, size_t from) {
    for (size_t at = content.find("EI", from); at != std::string::npos;
         at = content.find("EI", at + 1)) {
        const bool before = at > from && IsSpace(static_cast<unsigned char>(content[at - 1]));
        const bool after =
            at + 2 == content.size() || IsSpace(static_cast<unsigned char>(content[at + 2]));
        if (before && after)
            return at + 2;
    }
    return content.size();
}

// Appends the decoded bytes of a content stream; false past the bound.
bool AppendStream(Object& stream, std::string& content) {
    if (!stream.isStream())
        return false;
    Stream* str = stream.getStream();
    str->reset();
    char block[4096];
    for (;;) {
        const int got = str->doGetChars(sizeof block, reinterpret_cast<unsigned char*>(block));
        if (got <= 0)
            break;
        content.append(block, static_cast<size_t>(got));
        if (content.size() > CContentRepair::kMaxContentBytes) {
            str->close();
            return false;
        }
    }
    str->close();
    content += '\n'; // streams of an array are read as if separated by white space
    return true;
}

} // namespace

std::string CContentRepair::WithoutShortOperators(const std::string& content, int& count) {
    count = 0;
    // The lexer reads a stream over the bytes, which stay owned here.
    auto* stream = new MemStream(content.data(), 0, static_cast<Goffset>(content.size()),
                                 Object(objNull));
    Lexer lexer(nullptr, stream); // deletes the stream
    // Where the lexer stands: the stream's position, less a character it looked ahead at.
    const auto position = [&lexer]() -> size_t {
        const Goffset pos = lexer.getPos();
        const bool ahead = lexer.lookCharLastValueCached != Lexer::LOOK_VALUE_NOT_CACHED;
        return static_cast<size_t>(pos - (ahead ? 1 : 0));
    };
    std::vector<std::pair<size_t, size_t>> cut; // spans taken out: operands and operator
    size_t spanStart = 0;
    int operands = 0;
    int depth = 0; // of arrays and dictionaries: one operand each
    for (Object token = lexer.getObj(); !token.isEOF(); token = lexer.getObj()) {
        if (!token.isCmd()) {
            if (depth == 0)
                ++operands;
            continue;
        }
        const char* cmd = token.getCmd();
        if (std::strcmp(cmd, "[") == 0 || std::strcmp(cmd, "<<") == 0 ||
            std::strcmp(cmd, "{") == 0) {
            ++depth;
            continue;
        }
        if (std::strcmp(cmd, "]") == 0 || std::strcmp(cmd, ">>") == 0 ||
            std::strcmp(cmd, "}") == 0) {
            if (depth > 0 && --depth == 0)
                ++operands;
            continue;
        }
        if (depth > 0)
            continue;
        if (std::strcmp(cmd, "ID") == 0) {
            // An inline image's data: passed over whole, up to its "EI".
            const size_t end = InlineImageEnd(content, position() + 1);
            lexer.setPos(static_cast<Goffset>(end));
            lexer.lookCharLastValueCached = Lexer::LOOK_VALUE_NOT_CACHED;
        } else if (std::strcmp(cmd, "BI") != 0) {
            const int wanted = OperandsOf(cmd);
            if (wanted > 0 && operands < wanted) {
                cut.emplace_back(spanStart, position());
                ++count;
            }
        }
        // The dictionary of an inline image counts for nothing.
        operands = 0;
        spanStart = position();
    }
    if (count == 0)
        return content;
    std::string repaired;
    size_t from = 0;
    for (const auto& [start, end] : cut) {
        repaired.append(content, from, start - from);
        repaired += ' ';
        from = end;
    }
    repaired.append(content, from, std::string::npos);
    return repaired;
}

int CContentRepair::RepairPage(CPdf& pdf, int n) {
    PDFDoc* doc = pdf.m_pDoc.get();
    XRef* xref = doc->getXRef();
    Page* page = doc->getPage(n);
    if (!page)
        return 0;
    Object pageDict = xref->fetch(page->getRef());
    if (!pageDict.isDict())
        return 0;
    // The streams to read, and the objects they are: an indirect stream, or an array (direct or
    // indirect) of indirect streams.
    std::vector<Ref> refs;
    Object contents = pageDict.dictLookupNF("Contents").copy();
    if (contents.isRef()) {
        Object target = xref->fetch(contents.getRef());
        if (target.isStream())
            refs.push_back(contents.getRef());
        else
            contents = std::move(target);
    }
    if (contents.isArray()) {
        for (int i = 0; i < contents.arrayGetLength(); ++i) {
            const Object& item = contents.arrayGetNF(i);
            if (!item.isRef())
                return 0;
            refs.push_back(item.getRef());
        }
    }
    if (refs.empty())
        return 0;
    std::string content;
    for (const Ref& ref : refs) {
        Object stream = xref->fetch(ref);
        if (!AppendStream(stream, content))
            return 0;
    }
    int count = 0;
    const std::string repaired = WithoutShortOperators(content, count);
    if (count == 0)
        return 0;
    // The first stream holds the whole repaired content, the others none.
    for (size_t i = 0; i < refs.size(); ++i) {
        // The document keeps the bytes for as long as its objects may read them.
        const std::string& bytes =
            pdf.m_repairedContent.emplace_back(i == 0 ? repaired : std::string());
        auto* dict = new Dict(xref);
        dict->add("Length", Object(static_cast<int>(bytes.size())));
        Object stream(static_cast<Stream*>(
            new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(dict))));
        xref->setModifiedObject(&stream, refs[i]);
    }
    return count;
}

} // namespace pdfobjects
