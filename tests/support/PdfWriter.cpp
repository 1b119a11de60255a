/*
 * Assembles small PDF files from object bodies given as text, and writes them with a classic
 * cross-reference table or with object and cross-reference streams. Adding an object stores its
 * text under a number, which other bodies can refer to at once, even before the object has
 * content. Page, page tree and catalog bodies are made in Build, so pages and annotations can be
 * added in any order until then. Build works on copies and leaves the writer unchanged, so it can
 * be called again after more additions. Encryption applies there too, once the object numbers are
 * known.
 */
#include "PdfWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

// MD5 (RFC 1321) and RC4, as the standard security handler of revision 2 uses them.
std::string Md5(const std::string& message) {
    static const uint32_t k[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
        0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
        0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
        0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
        0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
        0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
        0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
        0xeb86d391};
    // Left-rotation counts, one per step; each line serves one round of 16 steps.
    static const int r[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                              5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                              4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                              6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    std::string m = message;
    const uint64_t bits = static_cast<uint64_t>(message.size()) * 8;
    // A 0x80 byte and zeros bring the length to 8 short of a multiple of 64, which leaves room for
    // the bit count. A 32-byte message fits one block, while one of 56 bytes needs a second.
    m += static_cast<char>(0x80);
    while (m.size() % 64 != 56)
        m += '\0';
    for (int i = 0; i < 8; ++i)
        m += static_cast<char>(bits >> (8 * i));
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (size_t block = 0; block < m.size(); block += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) {
            w[i] = 0;
            // Words are little-endian, so the highest byte is taken in first.
            for (int b = 3; b >= 0; --b)
                w[i] = (w[i] << 8) | static_cast<unsigned char>(m[block + 4 * i + b]);
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            // Each round mixes b, c and d in its own way and reads the words in another order:
            // step 16 uses word 1, step 17 word 6.
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            const uint32_t next = d;
            d = c;
            c = b;
            const uint32_t x = a + f + k[i] + w[g];
            // The rotation counts lie between 4 and 23, so neither shift reaches the word's full
            // 32 bits, which would be undefined.
            b = b + ((x << r[i]) | (x >> (32 - r[i])));
            a = next;
        }
        // Adding the block's result to the running state chains the blocks together.
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    }
    std::string digest;
    // The digest is 16 bytes, with the low byte of each word first.
    for (uint32_t v : h)
        for (int i = 0; i < 4; ++i)
            digest += static_cast<char>(v >> (8 * i));
    return digest;
}

// Encrypts and decrypts alike, since the data is XORed with a stream made from the key. The result
// is as long as the data. The key must not be empty, because its length is a divisor below.
std::string Rc4(const std::string& key, const std::string& data) {
    unsigned char state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        // The cast matters where char is signed: a key byte of 0x80 or above would count as
        // negative.
        j = (j + state[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(state[i], state[j]);
    }
    std::string out = data;
    for (size_t n = 0, i = 0, j = 0; n < out.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        out[n] = static_cast<char>(out[n] ^ state[(state[i] + state[j]) & 0xFF]);
    }
    return out;
}

// Holds zero bytes, so strings made from it need the explicit length of 32; without it they would
// end at the first zero.
const char kPadding[] = "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
                        "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A";
// Starts with a zero byte, so its length of 16 must be given too. Build also writes these bytes as
// hex text in the trailer's /ID, and the two must agree because the file key depends on them.
const char kFileId[] = "\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF";
const int kPermissions = -44;

std::string Hex(const std::string& bytes) {
    std::string out;
    // Two digits and the terminating null.
    char digits[3];
    for (char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
        out += digits;
    }
    return out;
}

} // namespace

PdfWriter::PdfWriter() {
    // Both numbers are taken before any page exists; Build supplies the bodies.
    m_nPagesRoot = Reserve();
    m_nCatalog = Reserve();
}

std::string PdfWriter::Ref(int objectNumber) {
    return std::to_string(objectNumber) + " 0 R";
}

int PdfWriter::Reserve() {
    m_objects.emplace_back();
    // Object numbers start at 1, so the new count is the number and the entry sits one place
    // lower. An object that never gets a body is written as null.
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
    // Replaces the whole entry, so a former stream loses its data and its given length as well.
    m_objects[static_cast<size_t>(objectNumber - 1)] = Entry{body, false, "", ""};
}

int PdfWriter::AddStream(const std::string& dictEntries, const std::string& data) {
    int n = Reserve();
    SetStream(n, dictEntries, data);
    return n;
}

void PdfWriter::SetStream(int objectNumber, const std::string& dictEntries,
                          const std::string& data) {
    // Checks the number and clears the entry first, so the index below is valid.
    SetObject(objectNumber, dictEntries);
    Entry& object = m_objects[static_cast<size_t>(objectNumber - 1)];
    object.bStream = true;
    object.data = data;
}

int PdfWriter::AddStreamWithLength(const std::string& dictEntries, const std::string& length,
                                   const std::string& data) {
    int n = AddStream(dictEntries, data);
    // The text goes into the file as it stands, so a test can give a reference such as "5 0 R" or
    // a length that differs from the data.
    m_objects[static_cast<size_t>(n - 1)].length = length;
    return n;
}

std::string PdfWriter::StreamText(int objectNumber, const Entry& object,
                                  const std::string& key) const {
    std::string data = object.data;
    if (!key.empty()) {
        // Each object has its own key: the file key, the low three bytes of the object number and
        // two zero bytes for generation 0 are hashed. Object 258 adds 02 01 00 00 00. The 5-byte
        // file key gives a 10-byte object key.
        std::string salt = key;
        salt += static_cast<char>(objectNumber);
        salt += static_cast<char>(objectNumber >> 8);
        salt += static_cast<char>(objectNumber >> 16);
        salt += std::string(2, '\0');
        data = Rc4(Md5(salt).substr(0, key.size() + 5), data);
    }
    // Taken from the data as it will be written.
    const std::string length = object.length.empty() ? std::to_string(data.size()) : object.length;
    return "<< " + object.body + " /Length " + length + " >>\nstream\n" + data + "\nendstream";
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
    // The default page size is left out when the caller gives one, so that the dictionary does not
    // hold the key twice.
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
        // q and Q enclose each image, so the scaling does not build up from one to the next. They
        // are all drawn 100 units wide and high at the origin, one over another.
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
    // This is the page's index from 0, which the annotation methods expect, and not its object
    // number.
    return static_cast<int>(m_pages.size()) - 1;
}

int PdfWriter::PageObject(int pageIndex) const {
    // at throws std::out_of_range for an index without a page.
    return m_pages.at(static_cast<size_t>(pageIndex)).object;
}

int PdfWriter::AddAnnotation(int pageIndex, const std::string& entries) {
    // The reference stays valid through AddObject, which adds to m_objects and not to m_pages.
    Page& page = m_pages.at(static_cast<size_t>(pageIndex));
    int n = AddObject("<< /Type /Annot " + entries + " /P " + Ref(page.object) + " >>");
    // Build writes the page's /Annots array from this list, so pageIndex must name a page that was
    // already added.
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
    // 64 hex digits make the 32 bytes of each entry. Once m_nEncrypt is set, Build refers to this
    // object and derives no key of its own, so stream data is written as given.
    m_nEncrypt = AddObject("<< /Filter /Standard /V 1 /R 2 /Length 40 /P -44 /O <" + o + "> /U <" +
                           u + "> >>");
}

std::string PdfWriter::Build() const {
    // Copied, because the encryption step may add an object and this method is const.
    std::vector<Entry> objects = m_objects;
    std::vector<std::string> bodies(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        bodies[i] = objects[i].body;
    std::string kids;
    for (const Page& page : m_pages) {
        std::string entries = "<< /Type /Page /Parent " + Ref(m_nPagesRoot) + " " + page.entries;
        if (!page.annots.empty()) {
            entries += " /Annots [";
            for (int a : page.annots)
                entries += " " + Ref(a);
            entries += " ]";
        }
        // Overwrites the empty body reserved for the page. Its annotations are complete by now,
        // whatever order they were added in.
        bodies[static_cast<size_t>(page.object - 1)] = entries + " >>";
        kids += Ref(page.object) + " ";
    }
    // A page count override of 0 or more replaces the real number, so a test can make /Count
    // disagree with /Kids.
    bodies[static_cast<size_t>(m_nPagesRoot - 1)] =
        "<< /Type /Pages /Kids [ " + kids + "] /Count " +
        std::to_string(m_nPageCountOverride >= 0 ? static_cast<size_t>(m_nPageCountOverride)
                                                  : m_pages.size()) + " >>";
    bodies[static_cast<size_t>(m_nCatalog - 1)] =
        "<< /Type /Catalog /Pages " + Ref(m_nPagesRoot) + " " + m_catalogExtra + " >>";

    // Encryption with a password (owner and user alike): the owner entry, the file key and the
    // user entry.
    std::string fileKey;
    int encrypt = m_nEncrypt;
    if (m_bEncryptEmpty && !encrypt) {
        const std::string padding(kPadding, 32);
        // The password is cut or filled up to 32 bytes: "abc" is followed by the first 29 padding
        // bytes, and an empty password leaves the padding alone.
        const std::string padded = (m_strPassword + padding).substr(0, 32);
        // Owner and user share the password, so the padded text is encrypted with a key made from
        // itself.
        const std::string owner = Rc4(Md5(padded).substr(0, 5), padded);
        std::string permissions;
        // Made unsigned before shifting, low byte first: -44 becomes D4 FF FF FF.
        for (int i = 0; i < 4; ++i)
            permissions += static_cast<char>(static_cast<uint32_t>(kPermissions) >> (8 * i));
        // A reader repeats this hash to check the password, so the order of the parts is fixed.
        // The 5 bytes kept are the 40 bits named in /Length.
        fileKey = Md5(padded + owner + permissions + std::string(kFileId, 16)).substr(0, 5);
        // The number is worked out before the body is appended, so it is the one the new object
        // gets.
        encrypt = static_cast<int>(bodies.size()) + 1;
        bodies.push_back("<< /Filter /Standard /V 1 /R 2 /Length 40 /P " +
                         std::to_string(kPermissions) + " /O <" + Hex(owner) + "> /U <" +
                         Hex(Rc4(fileKey, padding)) + "> >>");
        // Keeps objects and bodies the same length, because the loop below uses one index for
        // both.
        objects.emplace_back();
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        // Stream bodies are made last, since they need the file key. It is empty without
        // encryption, and the data then stays plain.
        if (objects[i].bStream)
            bodies[i] = StreamText(static_cast<int>(i) + 1, objects[i], fileKey);
    }

    // The four bytes above 127 in the second line mark the file as binary for programs that would
    // treat it as text.
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // An encrypted document takes the classic layout even when object streams were asked for.
    if (m_bObjectStreams && !encrypt)
        return BuildWithObjectStream(out, bodies, objects);
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        // Noted before the object is appended, so it points at the object's number. The header
        // takes 15 bytes, so object 1 starts at offset 15.
        offsets.push_back(out.size());
        // A reserved number without a body still becomes an object, so the numbers in the table
        // have no gaps.
        const std::string& body = bodies[i].empty() ? std::string("null") : bodies[i];
        out += std::to_string(i + 1) + " 0 obj\n" + body + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // Each entry must be exactly 20 bytes long, since readers find one by multiplication; the
        // space before the line feed makes up the length.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root " + Ref(m_nCatalog);
    if (encrypt)
        out += " /Encrypt " + Ref(encrypt) +
               " /ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>]";
    out += " " + m_trailerExtra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string PdfWriter::BuildWithObjectStream(std::string out, const std::vector<std::string>& bodies,
                                             const std::vector<Entry>& objects) const {
    // The two extra streams take the numbers after the last body.
    const int objectStream = static_cast<int>(bodies.size()) + 1;
    const int xrefStream = objectStream + 1;
    std::string header, data;
    std::vector<int> index(bodies.size(), -1); // place in the object stream, -1: a plain object
    // Indexed by object number, with room for the unused number 0 and the two extra streams.
    std::vector<size_t> offsets(bodies.size() + 3, 0);
    int count = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
        // A stream cannot be stored inside an object stream, so it stays a plain object, as do
        // reserved numbers without a body.
        if (objects[i].bStream || bodies[i].empty()) {
            offsets[i + 1] = out.size();
            const std::string& body = bodies[i].empty() ? std::string("null") : bodies[i];
            out += std::to_string(i + 1) + " 0 obj\n" + body + "\nendobj\n";
            continue;
        }
        // Each pair gives an object's number and where it starts, counted from the end of the
        // header. A first body of 10 bytes puts the second at 11, because of the line feed between
        // them.
        header += std::to_string(i + 1) + " " + std::to_string(data.size()) + " ";
        data += bodies[i] + "\n";
        index[i] = count++;
    }
    offsets[static_cast<size_t>(objectStream)] = out.size();
    out += std::to_string(objectStream) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(count) +
           " /First " + std::to_string(header.size()) + " /Length " +
           std::to_string(header.size() + data.size()) + " >>\nstream\n" + header + data +
           "\nendstream\nendobj\n";
    // Recorded before the rows are built, because the cross-reference stream lists itself as well.
    offsets[static_cast<size_t>(xrefStream)] = out.size();
    // Rows of /W [1 4 2]: type, offset or object stream, generation or index.
    std::string rows;
    auto row = [&rows](int type, size_t field2, int field3) {
        // Each row is 7 bytes with the high byte first: offset 300 is written as 00 00 01 2C.
        rows += static_cast<char>(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            rows += static_cast<char>((field2 >> shift) & 0xff);
        rows += static_cast<char>((field3 >> 8) & 0xff);
        rows += static_cast<char>(field3 & 0xff);
    };
    // Row 0 is the head of the list of free objects, as in the classic table.
    row(0, 0, 0xffff);
    for (size_t n = 1; n <= static_cast<size_t>(xrefStream); ++n) {
        // Numbers past the bodies belong to the two extra streams and have no place in index, so
        // the range is tested first. A type 2 row names the containing stream and the place in it.
        if (n <= bodies.size() && index[n - 1] >= 0)
            row(2, static_cast<size_t>(objectStream), index[n - 1]);
        else
            row(1, offsets[n], 0);
    }
    out += std::to_string(xrefStream) + " 0 obj\n<< /Type /XRef /Size " +
           std::to_string(xrefStream + 1) + " /W [1 4 2] /Root " + Ref(m_nCatalog) + " " +
           m_trailerExtra + " /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows +
           "\nendstream\nendobj\nstartxref\n" + std::to_string(offsets[size_t(xrefStream)]) +
           "\n%%EOF\n";
    return out;
}

bool PdfWriter::WriteTo(const std::string& path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = Build();
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // The stream keeps its failure state, so this one test covers opening, writing and the flush
    // on closing.
    return static_cast<bool>(file);
}
