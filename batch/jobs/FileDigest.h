#pragma once
// Digests of files written by the export, with OpenSSL's implementation.
#include <string>

// The SHA-256 of the file at path as 64 lower-case hex digits. False, with the system's reason
// in error, when the file cannot be read. Reads the file in blocks: memory stays bounded.
bool Sha256OfFile(const std::string& path, std::string& hex, std::string& error);
