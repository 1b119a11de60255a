/*
 * Walks strings character by character in the current locale's encoding, decoding each one from a
 * fresh conversion state. MbCharLength supplies the step for both searches, while _mbslwr decodes
 * for itself because it needs the wide character as well as its length.
 */
#include "MbString.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

size_t MbCharLength(const char* s) {
    if (*s == '\0')
        return 0;
    std::mbstate_t state{};
    size_t n = std::mbrlen(s, MB_LEN_MAX, &state);
    // Invalid or truncated sequences step one byte, as the C run-time does.
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0)
        return 1;
    return n;
}

const char* _mbsrchr(const char* s, unsigned int c) {
    const char* found = nullptr;
    for (size_t n; (n = MbCharLength(s)) != 0; s += n)
        if (n == 1 && static_cast<unsigned char>(*s) == c)
            found = s;
    // The loop stops on the terminator, so searching for 0 returns the end of the string.
    return c == 0 ? s : found;
}

const char* _mbschr(const char* s, unsigned int c) {
    for (size_t n; (n = MbCharLength(s)) != 0; s += n)
        if (n == 1 && static_cast<unsigned char>(*s) == c)
            return s;
    return c == 0 ? s : nullptr;
}

char* _mbslwr(char* s) {
    for (char* p = s; *p != '\0';) {
        std::mbstate_t in{};
        wchar_t wc = 0;
        size_t n = std::mbrtowc(&wc, p, MB_LEN_MAX, &in);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
            ++p;
            continue;
        }
        wchar_t lower = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc)));
        if (lower != wc) {
            char buf[MB_LEN_MAX];
            std::mbstate_t out{};
            size_t m = std::wcrtomb(buf, lower, &out);
            // Only an equal length can be overwritten in place: in UTF-8 the three-byte Kelvin
            // sign stays if its lower case is the one-byte k. A failed conversion never equals n
            // either.
            if (m == n)
                std::memcpy(p, buf, n);
        }
        p += n;
    }
    return s;
}
