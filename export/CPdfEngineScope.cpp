/*
 * Pairs Start with Stop through object lifetime: the constructor records a failed start in m_bOk
 * instead of throwing, so the destructor still runs and stops the engine.
 */
#include "CPdfEngineScope.h"

#include "CEngineStarter.h"

CPdfEngineScope::CPdfEngineScope(CEngineStarter& engine)
    : m_engine(engine), m_bOk(engine.Start() == 0) {}

CPdfEngineScope::~CPdfEngineScope() {
    m_engine.Stop();
}

pdfobjects::CPage::Drawing CPdfEngineScope::DisplayPage(std::shared_ptr<pdfobjects::CPage> page,
                                                        OutputDev& dev,
                                                        pdfobjects::DisplayParams& params) {
    return page->displayPage(dev, params, -1, -1, -1, -1);
}
