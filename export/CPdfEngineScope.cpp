#include "CPdfEngineScope.h"

#include <PdfEngine.h>

CPdfEngineScope::CPdfEngineScope() {
    int argc = 0;
    char* argvStorage[] = {nullptr};
    char** argv = argvStorage;
    m_bOk = pdfobjects::InitEngine(&argc, &argv, nullptr) == 0;
}

CPdfEngineScope::~CPdfEngineScope() {
    pdfobjects::DestroyEngine();
}

pdfobjects::CPage::Drawing CPdfEngineScope::DisplayPage(std::shared_ptr<pdfobjects::CPage> page,
                                                        OutputDev& dev,
                                                        pdfobjects::DisplayParams& params) {
    return page->displayPage(dev, params, -1, -1, -1, -1);
}
