#pragma once
// Holds the PDF engine's global state for one export: initialised at construction, torn down at
// destruction on every way out, whether the initialisation succeeded or not.
#include <CPage.h>
#include <DisplayParams.h>

#include <memory>

class OutputDev;

class CPdfEngineScope {
public:
    CPdfEngineScope();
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
    bool m_bOk;
};
