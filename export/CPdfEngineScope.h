#pragma once
// Holds the PDF engine's global state for one export: started through engine at construction,
// stopped at destruction on every way out, whether the start succeeded or not.
#include <CPage.h>
#include <DisplayParams.h>

#include <memory>

class CEngineStarter;
class OutputDev;

class CPdfEngineScope {
public:
    // engine is borrowed and outlives the scope.
    explicit CPdfEngineScope(CEngineStarter& engine);
    ~CPdfEngineScope();
    CPdfEngineScope(const CPdfEngineScope&) = delete;
    CPdfEngineScope& operator=(const CPdfEngineScope&) = delete;

    // True when the engine's initialisation succeeded.
    bool IsOk() const { return m_bOk; }

    // Draws the whole page into dev with params (slice -1, -1, -1, -1). Returns how much of it
    // was drawn; engine failures propagate as standard exceptions.
    pdfobjects::CPage::Drawing DisplayPage(std::shared_ptr<pdfobjects::CPage> page, OutputDev& dev,
                                           pdfobjects::DisplayParams& params);

private:
    CEngineStarter& m_engine;
    bool m_bOk;
};
