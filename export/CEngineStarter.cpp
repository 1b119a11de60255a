/*
 * Forwards each call straight to pdfobjects; Start passes an empty, null-terminated argument list,
 * because InitEngine takes pointers to argc and argv.
 */
#include "CEngineStarter.h"

#include <CPdf.h>
#include <PdfEngine.h>

int CEngineStarter::Start() {
    int argc = 0;
    char* argvStorage[] = {nullptr};
    char** argv = argvStorage;
    return pdfobjects::InitEngine(&argc, &argv, nullptr);
}

void CEngineStarter::Stop() {
    pdfobjects::DestroyEngine();
}

std::shared_ptr<pdfobjects::CPdf> CEngineStarter::Open(const char* path,
                                                       const std::string& password) {
    return pdfobjects::CPdf::getInstance(path, password);
}
