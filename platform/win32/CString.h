#pragma once
// A byte string in the system's multi-byte code page (the locale's encoding; UTF-8 normally),
// with the members of the MFC string class that the application uses. Positions count bytes.
#include "WinTypes.h"

#include <string>

class CString {
public:
    CString() = default;
    CString(const char* s) : m_str(s ? s : "") {} // null gives an empty string
    CString(const char* s, int length) : m_str(s ? std::string(s, length > 0 ? length : 0) : "") {}
    CString(const std::string& s) : m_str(s) {}
    CString(char ch, int repeat = 1) : m_str(repeat > 0 ? repeat : 0, ch) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char GetAt(int i) const { return m_str.at(static_cast<size_t>(i)); }
    char operator[](int i) const { return GetAt(i); }
    void SetAt(int i, char ch) { m_str.at(static_cast<size_t>(i)) = ch; }

    operator LPCSTR() const { return m_str.c_str(); }
    LPCSTR GetString() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }

    CString& operator=(const char* s) {
        m_str = s ? s : "";
        return *this;
    }
    CString& operator+=(const CString& s) {
        m_str += s.m_str;
        return *this;
    }
    CString& operator+=(const char* s) {
        if (s)
            m_str += s;
        return *this;
    }
    CString& operator+=(char ch) {
        m_str += ch;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) {
        return CString(a.m_str + b.m_str);
    }
    friend CString operator+(const CString& a, const char* b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const char* a, const CString& b) {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, char b) {
        CString r(a);
        r += b;
        return r;
    }

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }
    friend bool operator==(const char* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

    // Byte-wise comparison: <0, 0 or >0.
    int Compare(const char* s) const;
    // Comparison that ignores letter case in the current locale.
    int CompareNoCase(const char* s) const;

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    // Byte position of the first ch or s at or after start, or -1. Multi-byte aware for a single
    // byte.
    int Find(char ch, int start = 0) const;
    int Find(const char* s, int start = 0) const;
    // Byte position of the last ch, or -1; a trailing byte of a multi-byte character never matches.
    int ReverseFind(char ch) const;

    // Lower-cases in place, multi-byte aware in the current locale.
    CString& MakeLower();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim() { return TrimRight().TrimLeft(); }
    int Replace(const char* oldText, const char* newText);

    // printf-style formatting; replaces the content.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Writable buffer of at least minLength bytes plus a terminator; ReleaseBuffer(-1) takes the
    // text up to the first NUL, ReleaseBuffer(n) the first n bytes.
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

private:
    std::string m_str;
};
