#pragma once
// How an export starts the PDF engine and opens its document. This class is the engine itself;
// a test hands in a subclass that makes the start fail or counts the calls. One thread at a time.
#include <memory>
#include <string>

namespace pdfobjects {
class CPdf;
}

class CEngineStarter {
public:
    virtual ~CEngineStarter() = default;

    // Sets up the engine's process-wide state: 0, or the engine's failure code (then nothing is
    // set up).
    virtual int Start();
    // Tears the state down; called once after each Start, whatever Start returned.
    virtual void Stop();
    // Opens the document at path for reading, with password (empty: none); throws as
    // CPdf::getInstance does. Called only after a Start that returned 0.
    virtual std::shared_ptr<pdfobjects::CPdf> Open(const char* path, const std::string& password);
};
