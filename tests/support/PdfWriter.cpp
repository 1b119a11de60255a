#include "PdfWriter.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

PdfWriter::PdfWriter() {
    m_nPagesRoot = Reserve();
    m_nCatalog = Reserve();
}

std::string PdfWriter::Ref(int objectNumber) {
    return std::to_string(objectNumber) + " 0 R";
}

int PdfWriter::Reserve() {
    m_objects.emplace_back();
    return static_cast<int>(m_objects.size());
}

int PdfWriter::AddObject(const std::string& body) {
    int n = Reserve();
    SetObject(n, body);
    return n;
}

void PdfWriter::SetObject(int objectNumber, const std::string& body) {
    if (objectNumber < 1 || objectNumber > static_cast<int>(m_objects.size()))
        throw std::out_of_range("PdfWriter: no such object");
    m_objects[static_cast<size_t>(objectNumber - 1)] = body;
}

int PdfWriter::AddStream(const std::string& dictEntries, const std::string& data) {
    int n = Reserve();
    SetStream(n, dictEntries, data);
    return n;
}

void PdfWriter::SetStream(int objectNumber, const std::string& dictEntries,
                          const std::string& data) {
    SetObject(objectNumber, "<< " + dictEntries + " /Length " + std::to_string(data.size()) +
                                " >>\nstream\n" + data + "\nendstream");
}

int PdfWriter::AddStreamWithLength(const std::string& dictEntries, const std::string& length,
                                   const std::string& data) {
    return AddObject("<< " + dictEntries + " /Length " + length + " >>\nstream\n" + data +
                     "\nendstream");
}

int PdfWriter::AddImage(int width, int height, const std::string& entries,
                        const std::string& data) {
    return AddStream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                         " /Height " + std::to_string(height) + " " + entries,
                     data);
}

int PdfWriter::AddPage(const std::string& content, const std::string& resources,
                       const std::string& extraEntries) {
    int contents = AddStream("", content);
    std::string entries = "/Resources " + resources + " /Contents " + Ref(contents);
    if (extraEntries.find("/MediaBox") == std::string::npos)
        entries += " /MediaBox [0 0 612 792]";
    if (!extraEntries.empty())
        entries += " " + extraEntries;
    return AddRawPage(entries);
}

int PdfWriter::AddImagePage(const std::vector<int>& images) {
    std::string content;
    std::string xobjects;
    for (size_t i = 0; i < images.size(); ++i) {
        content += "q 100 0 0 100 0 0 cm /Im" + std::to_string(i) + " Do Q\n";
        xobjects += "/Im" + std::to_string(i) + " " + Ref(images[i]) + " ";
    }
    return AddPage(content, "<< /XObject << " + xobjects + ">> >>");
}

int PdfWriter::AddRawPage(const std::string& entries) {
    Page page;
    page.object = Reserve();
    page.entries = entries;
    m_pages.push_back(page);
    return static_cast<int>(m_pages.size()) - 1;
}

int PdfWriter::PageObject(int pageIndex) const {
    return m_pages.at(static_cast<size_t>(pageIndex)).object;
}

int PdfWriter::AddAnnotation(int pageIndex, const std::string& entries) {
    Page& page = m_pages.at(static_cast<size_t>(pageIndex));
    int n = AddObject("<< /Type /Annot " + entries + " /P " + Ref(page.object) + " >>");
    page.annots.push_back(n);
    return n;
}

int PdfWriter::AddAppearanceAnnotation(int pageIndex, const std::string& content,
                                       const std::string& resources) {
    int form = AddStream(
        "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources " + resources, content);
    return AddAnnotation(pageIndex,
                         "/Subtype /Stamp /Rect [0 0 100 100] /F 4 /AP << /N " + Ref(form) + " >>");
}

void PdfWriter::RequirePassword() {
    // /O and /U hold arbitrary bytes: no password derives this /U, the empty one included.
    std::string u(64, '7');
    std::string o(64, 'A');
    m_nEncrypt = AddObject("<< /Filter /Standard /V 1 /R 2 /Length 40 /P -44 /O <" + o + "> /U <" +
                           u + "> >>");
}

std::string PdfWriter::Build() const {
    std::vector<std::string> bodies = m_objects;
    std::string kids;
    for (const Page& page : m_pages) {
        std::string entries = "<< /Type /Page /Parent " + Ref(m_nPagesRoot) + " " + page.entries;
        if (!page.annots.empty()) {
            entries += " /Annots [";
            for (int a : page.annots)
                entries += " " + Ref(a);
            entries += " ]";
        }
        bodies[static_cast<size_t>(page.object - 1)] = entries + " >>";
        kids += Ref(page.object) + " ";
    }
    bodies[static_cast<size_t>(m_nPagesRoot - 1)] =
        "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(m_pages.size()) + " >>";
    bodies[static_cast<size_t>(m_nCatalog - 1)] =
        "<< /Type /Catalog /Pages " + Ref(m_nPagesRoot) + " " + m_catalogExtra + " >>";

    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        const std::string& body = bodies[i].empty() ? std::string("null") : bodies[i];
        out += std::to_string(i + 1) + " 0 obj\n" + body + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root " + Ref(m_nCatalog);
    if (m_nEncrypt)
        out += " /Encrypt " + Ref(m_nEncrypt) +
               " /ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>]";
    out += " " + m_trailerExtra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

bool PdfWriter::WriteTo(const std::string& path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = Build();
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}
