#pragma once
// The PDF engine as an export starts it, with its calls counted and a start that fails on demand.
#include <CEngineStarter.h>

class CEngineStandIn : public CEngineStarter {
public:
    // The next Start returns this code (when not 0) without starting the engine.
    int nextFailure = 0;
    int starts = 0;
    int stops = 0;
    int opens = 0;

    int Start() override;
    void Stop() override;
    std::shared_ptr<pdfobjects::CPdf> Open(const char* path, const std::string& password) override;
};
