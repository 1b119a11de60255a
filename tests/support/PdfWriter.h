#pragma once
// Builds PDF files from raw PDF syntax for tests, so that every byte of a fixture is known:
// objects, streams, image XObjects, pages with content and resources, annotations, a password
// requirement, with a correct cross-reference table. Hostile inputs take Build()'s bytes and
// damage them, or use the raw forms (AddRawPage, AddStreamWithLength).
//
//   PdfWriter pdf;
//   int im = pdf.AddImage(2, 2, "/ColorSpace /DeviceGray /BitsPerComponent 8", "\x00\x40\x80\xff");
//   pdf.AddImagePage({im});            // draws /Im0 once
//   pdf.WriteTo(dir / "doc.pdf");
#include <string>
#include <vector>

class PdfWriter {
public:
    PdfWriter();

    // "n 0 R".
    static std::string Ref(int objectNumber);

    // Reserves an object number for a forward reference; fill it with SetObject or SetStream.
    int Reserve();
    // Adds an object whose body is raw syntax (e.g. "<< /Type /Font ... >>" or "[1 2 3]").
    int AddObject(const std::string& body);
    void SetObject(int objectNumber, const std::string& body);
    // Adds a stream object: dictEntries are the dictionary's entries without /Length (e.g.
    // "/Filter /FlateDecode"); /Length is the size of data, which is stored as given.
    int AddStream(const std::string& dictEntries, const std::string& data);
    void SetStream(int objectNumber, const std::string& dictEntries, const std::string& data);
    // As AddStream, but /Length is written verbatim (e.g. a wrong number, or "99 0 R").
    int AddStreamWithLength(const std::string& dictEntries, const std::string& length,
                            const std::string& data);
    // Adds an image XObject: /Type /XObject /Subtype /Image /Width /Height, then entries (e.g.
    // "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode"), then data.
    int AddImage(int width, int height, const std::string& entries, const std::string& data);

    // Adds a page (index from 0, in page order) with a content stream (raw operators, may be
    // empty), a resources dictionary in raw syntax, and extra page entries. MediaBox is
    // [0 0 612 792] unless extraEntries gives one.
    int AddPage(const std::string& content, const std::string& resources = "<< >>",
                const std::string& extraEntries = "");
    // A page that draws the given image XObjects once each, in order, named /Im0, /Im1, ...
    int AddImagePage(const std::vector<int>& images);
    // A page whose dictionary is /Type /Page /Parent ... plus entries exactly as given (no
    // contents, resources or media box are added).
    int AddRawPage(const std::string& entries);
    // Object number of page pageIndex.
    int PageObject(int pageIndex) const;

    // Adds an annotation to a page: entries of its dictionary besides /Type /Annot (e.g.
    // "/Subtype /Stamp /Rect [0 0 100 100] /AP << /N 9 0 R >>"). Returns its object number.
    int AddAnnotation(int pageIndex, const std::string& entries);
    // A stamp annotation whose normal appearance is a form with content and resources.
    int AddAppearanceAnnotation(int pageIndex, const std::string& content,
                                const std::string& resources);

    // Marks the document encrypted (standard security handler, RC4 40-bit) with a user password
    // that the empty password does not match: it cannot be read without credentials.
    void RequirePassword();
    // Encrypts the document (standard security handler, RC4 40-bit) with the empty user and owner
    // password: it opens without credentials, and every stream's data is stored encrypted.
    // Strings inside object bodies are written as given (not encrypted), so an encrypted
    // fixture keeps its data in streams (e.g. an Indexed palette as a stream, not a string).
    void EncryptWithEmptyPassword() { EncryptWithPassword(""); }
    // The same with password as the user and the owner password (at most 32 bytes).
    void EncryptWithPassword(const std::string& password) {
        m_bEncryptEmpty = true;
        m_strPassword = password;
    }
    // Writes count as the page tree's /Count in place of the real number of pages.
    void SetPageCountOverride(int count) { m_nPageCountOverride = count; }
    // Extra entries for the catalog and the trailer, raw syntax.
    void SetCatalogExtra(const std::string& entries) { m_catalogExtra = entries; }
    void SetTrailerExtra(const std::string& entries) { m_trailerExtra = entries; }

    // Keeps every object that is not a stream in one object stream after the other objects,
    // with a cross-reference stream in place of the table (not with encryption).
    void SetObjectStreams(bool bOn) { m_bObjectStreams = bOn; }

    // The whole file.
    std::string Build() const;
    // Writes Build() to path (created or replaced); true on success.
    bool WriteTo(const std::string& path) const;

private:
    struct Page {
        int object;
        std::string entries;
        std::vector<int> annots;
    };

    struct Entry {
        std::string body;     // raw syntax; for a stream, its dictionary entries
        bool bStream = false; // body + data are a stream
        std::string length;   // /Length value written verbatim; empty: the data's size
        std::string data;     // stream data
    };
    std::string StreamText(int objectNumber, const Entry& object, const std::string& key) const;
    // Build()'s objects after out's header, in an object stream and a cross-reference stream.
    std::string BuildWithObjectStream(std::string out, const std::vector<std::string>& bodies,
                                      const std::vector<Entry>& objects) const;

    std::vector<Entry> m_objects; // object n at n - 1; an empty body when unset
    std::vector<Page> m_pages;
    int m_nPagesRoot;
    int m_nCatalog;
    int m_nEncrypt = 0;
    bool m_bEncryptEmpty = false; // encrypt with m_strPassword
    std::string m_strPassword;
    int m_nPageCountOverride = -1;
    std::string m_catalogExtra;
    std::string m_trailerExtra;
    bool m_bObjectStreams = false;
};
