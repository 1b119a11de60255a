#pragma once
// Base64 (RFC 4648, padded) read back in the tests, written apart from the code under test.
#include <string>

// The bytes text encodes; a character outside the alphabet fails the running test.
std::string DecodeBase64(const std::string& text);
