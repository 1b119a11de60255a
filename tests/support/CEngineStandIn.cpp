#include "CEngineStandIn.h"

int CEngineStandIn::Start() {
    ++starts;
    const int failure = nextFailure;
    nextFailure = 0;
    return failure != 0 ? failure : CEngineStarter::Start();
}

void CEngineStandIn::Stop() {
    ++stops;
    CEngineStarter::Stop();
}

std::shared_ptr<pdfobjects::CPdf> CEngineStandIn::Open(const char* path,
                                                       const std::string& password) {
    ++opens;
    return CEngineStarter::Open(path, password);
}
