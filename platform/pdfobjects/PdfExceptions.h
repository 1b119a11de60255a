#pragma once
// Failures of the document layer. All are standard exceptions, so callers catch std::exception.
#include <stdexcept>
#include <string>

namespace pdfobjects {

// The file cannot be opened (missing, unreadable, not a regular file, or not writable in
// read-write mode). reason() is the system's text for why, when known.
class OpenException : public std::runtime_error {
public:
    explicit OpenException(std::string reason = std::string())
        : std::runtime_error("Unable to open file."), m_reason(std::move(reason)) {}
    const std::string& reason() const { return m_reason; }

private:
    std::string m_reason;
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
