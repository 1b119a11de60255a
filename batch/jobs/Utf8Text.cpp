/*
 * Steps through byte strings one UTF-8 character at a time. Utf8SequenceLength judges the bytes at
 * one position; IsValidUtf8 stops at its first 0, while Utf8Prefix takes such a byte as one
 * character and goes on.
 */
#include "Utf8Text.h"

size_t Utf8SequenceLength(const std::string& text, size_t at) {
    if (at >= text.size())
        return 0;
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // The range of the second byte narrows for E0, ED, F0 and F4, which rules out overlong
    // forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 could only start overlong forms, so they end in the 0 branch with stray
    // continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end of text is never read past it.
    if (text.size() - at < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    return length;
}

bool IsValidUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string Utf8Prefix(const std::string& text, size_t maxBytes) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t length = Utf8SequenceLength(text, end);
        // Stepping by 1 over an invalid byte keeps the loop moving. With maxBytes 2, "a" and a
        // two-byte character give "a".
        const size_t next = end + (length == 0 ? 1 : length);
        if (next > maxBytes)
            break;
        end = next;
    }
    return text.substr(0, end);
}
