#pragma once
// UTF-8 as file names meet it: names are bytes, so text may hold invalid sequences, and each
// invalid byte counts as one character of its own. Pure; any thread.
#include <cstddef>
#include <string>

// The length of the valid UTF-8 sequence (RFC 3629: no overlong forms, surrogates or code
// points past U+10FFFF) that starts at text[at], or 0 when none does (or at >= text.size()).
size_t Utf8SequenceLength(const std::string& text, size_t at);

// Whether all of text is valid UTF-8.
bool IsValidUtf8(const std::string& text);

// The longest prefix of text of at most maxBytes bytes that ends at a character boundary: a
// valid sequence is kept whole or dropped whole; an invalid byte is a character of one byte.
std::string Utf8Prefix(const std::string& text, size_t maxBytes);
