/*
 * Implements string operations over one std::string, m_str, with positions and counts in bytes.
 * Out-of-range counts are clamped and failed searches give -1. Character searches and lowercasing
 * go through the _mbs functions, while substring search and comparison work on plain bytes.
 */
#include "CString.h"

#include "MbString.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

int CString::Compare(const char* s) const {
    return std::strcmp(m_str.c_str(), s ? s : "");
}

// Lowercases two copies, so neither operand changes.
int CString::CompareNoCase(const char* s) const {
    CString a(*this), b(s);
    a.MakeLower();
    b.MakeLower();
    return a.Compare(b);
}

CString CString::Left(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(m_str.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(m_str.substr(m_str.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const {
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    // Uses the already clamped first, so the upper bound cannot be negative: on "abcde", Mid(3,
    // 10) cuts count to 2 and gives "de".
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(char ch, int start) const {
    if (start < 0 || start >= GetLength())
        return -1;
    const char* base = m_str.c_str();
    const char* p = _mbschr(base + start, static_cast<unsigned char>(ch));
    return p ? static_cast<int>(p - base) : -1;
}

int CString::Find(const char* s, int start) const {
    // Unlike the character search, start may equal the length, where an empty s is still found.
    if (!s || start < 0 || start > GetLength())
        return -1;
    size_t pos = m_str.find(s, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const {
    const char* base = m_str.c_str();
    const char* p = _mbsrchr(base, static_cast<unsigned char>(ch));
    return p ? static_cast<int>(p - base) : -1;
}

CString& CString::MakeLower() {
    _mbslwr(m_str.data());
    return *this;
}

CString& CString::TrimLeft() {
    size_t i = 0;
    // The cast matters: isspace is undefined for the negative values a plain char can hold.
    while (i < m_str.size() && std::isspace(static_cast<unsigned char>(m_str[i])))
        ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    size_t n = m_str.size();
    while (n > 0 && std::isspace(static_cast<unsigned char>(m_str[n - 1])))
        --n;
    m_str.resize(n);
    return *this;
}

int CString::Replace(const char* oldText, const char* newText) {
    if (!oldText || !*oldText)
        return 0;
    std::string with = newText ? newText : "";
    size_t len = std::strlen(oldText);
    int count = 0;
    // The search resumes after the inserted text, so a replacement containing oldText is not
    // replaced again: "a" to "aa" in "aba" gives "aabaa" and returns 2.
    for (size_t pos = 0; (pos = m_str.find(oldText, pos)) != std::string::npos;
         pos += with.size()) {
        m_str.replace(pos, len, with);
        ++count;
    }
    return count;
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        m_str.clear();
    } else {
        // Built apart from m_str, so an argument may point into this string's own text. The extra
        // byte holds the terminator and is cut off afterwards.
        std::string out(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(n));
        m_str = std::move(out);
    }
    va_end(args);
}

// Grows the string with zero bytes when needed but never shrinks it. Call ReleaseBuffer after
// writing to set the real length.
char* CString::GetBuffer(int minLength) {
    if (minLength > GetLength())
        m_str.resize(static_cast<size_t>(minLength));
    return m_str.data();
}

// A negative length means up to the first zero byte: after GetBuffer(10) and writing "hello", the
// string becomes 5 long. Other lengths can only shorten it.
void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0)
        m_str.resize(std::strlen(m_str.c_str()));
    else
        m_str.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}
