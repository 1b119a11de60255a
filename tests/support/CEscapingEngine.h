#pragma once
// An engine that behaves as one a hostile document took over: before it opens the document it
// tries to write outside the output folder and in another folder below it, read a file that is
// no input, open sockets, run a program and start a process, and writes what came of each
// ("name result" lines) to probes.txt in the root's folder, with this process's NoNewPrivs and
// Seccomp fields of /proc/self/status. Then it opens the document as the engine does.
#include "CEngineStandIn.h"

#include <map>
#include <string>
#include <vector>

class CEscapingEngine : public CEngineStandIn {
public:
    // outsideFile: a file it must not create (beside the output folder); secretFile: a file it
    // must not read; rootFolder: the root's folder, where it writes probes.txt; its sibling
    // rootFolder/../other must exist (another folder below the output folder).
    CEscapingEngine(std::string outsideFile, std::string secretFile, std::string rootFolder);
    // The same for the layout FOLDER/doc.pdf, FOLDER/outside.txt, FOLDER/secret.txt,
    // FOLDER/out/doc (the root's folder), FOLDER/out/other, taken from the document's folder as
    // it is opened (for a worker program, which is handed no paths of its own).
    CEscapingEngine() = default;

    std::shared_ptr<pdfobjects::CPdf> Open(const char* path, const std::string& password) override;

private:
    std::string m_outside, m_secret, m_rootFolder;
};

// One escape, and how the sandbox answers it.
struct EscapeProbe {
    const char* probe;
    bool bLandlock;      // refused by Landlock (else by seccomp)
    const char* refused; // the errno's name when refused
};
// Every escape CEscapingEngine tries ("thread" aside, which must run).
const std::vector<EscapeProbe>& EscapeProbes();

// The lines of a probes.txt, by name; empty when it cannot be read.
std::map<std::string, std::string> ReadProbes(const std::string& path);
