/*
 * Decodes base64 by shifting six bits per character into an accumulator and taking a byte off
 * whenever eight are there.
 */
#include "Base64Text.h"

#include <gtest/gtest.h>

std::string DecodeBase64(const std::string& text) {
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=')
            break;
        const size_t value = kAlphabet.find(c);
        if (value == std::string::npos) {
            ADD_FAILURE() << "not base64: " << text;
            return bytes;
        }
        // At most 12 bits are pending here, so older ones may shift out unharmed.
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}
