/*
 * Rewrites text byte by byte so that backslashes and control characters come out as printable
 * escapes and the result stays on one line.
 */
#include "EscapedText.h"

namespace pdfobjects {

namespace {
void AppendHex(std::string& out, unsigned char byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}
} // namespace

std::string EscapeControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        switch (byte) {
        // Doubled so that a backslash and an n already in the text stay distinct from an escaped
        // line feed.
        case '\\':
            out += "\\\\";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        default:
            break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            AppendHex(out, byte);
        } else if (byte == 0xC2 && k + 1 < text.size() &&
                   static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[k + 1]) <= 0x9F) {
            // A C1 control: some terminals act on it as on an escape sequence.
            AppendHex(out, byte);
            // Takes the second byte of the pair too, so the loop does not meet it again: C2 85
            // gives \xC2\x85. C2 A9, a printable character, is copied unchanged.
            AppendHex(out, static_cast<unsigned char>(text[++k]));
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

} // namespace pdfobjects
