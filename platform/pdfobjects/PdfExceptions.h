#pragma once
// Failures of the document layer. All are standard exceptions, so callers catch std::exception.
#include <stdexcept>
#include <string>

namespace pdfobjects {

// The file cannot be opened (missing, unreadable, or not writable in read-write mode).
class OpenException : public std::runtime_error {
public:
    OpenException() : std::runtime_error("Unable to open file.") {}
};

// The document is encrypted and cannot be read without a password.
class EncryptedException : public std::runtime_error {
public:
    EncryptedException() : std::runtime_error("Encryption credentials required") {}
};

// The document's structure (cross-reference table, catalog, page tree, page contents) cannot be
// read; the text says what failed.
class MalformedException : public std::runtime_error {
public:
    explicit MalformedException(const std::string& what) : std::runtime_error(what) {}
};

} // namespace pdfobjects
