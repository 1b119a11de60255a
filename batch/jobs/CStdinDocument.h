#pragma once
// The document given as "-": standard input copied into a private temporary folder as
// TITLE.pdf, so that its title and every rule for names apply; removed with this object.
#include <string>

class CStdinDocument {
public:
    CStdinDocument() = default;
    CStdinDocument(const CStdinDocument&) = delete;
    CStdinDocument& operator=(const CStdinDocument&) = delete;
    // Removes the copy and its folder.
    ~CStdinDocument();

    // Reads all of standard input into the copy. False with the system's reason in error.
    bool Read(const std::string& title, std::string& error);

    // The copy's path; empty before a Read that succeeded.
    const std::string& Path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};
