#pragma once
// Multi-byte aware string searches and case mapping in the current locale's encoding
// (set with setlocale(LC_ALL, "") at start-up). A trailing byte of a multi-byte character
// is never taken for the byte searched for.
#include <cstddef>

// Pointer to the last occurrence of the single-byte character c in s, or nullptr. s must not be
// null.
const char* _mbsrchr(const char* s, unsigned int c);
// Pointer to the first occurrence of c in s at or after a character boundary, or nullptr.
const char* _mbschr(const char* s, unsigned int c);
// Lower-cases s in place, character by character in the locale's encoding; returns s.
// Characters whose lower-case form has another byte length are left as they are.
char* _mbslwr(char* s);
// Byte length of the character that starts at s (1 for an invalid or incomplete sequence, 0 at the
// end).
size_t MbCharLength(const char* s);
