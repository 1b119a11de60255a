#include "PdfEngine.h"

#include "ErrorChannel.h"

#include <Error.h>
#include <GlobalParams.h>

#include <new>

namespace pdfobjects {

namespace {
void OnEngineError(ErrorCategory /*category*/, Goffset position, const char* message) {
    ReportEngineError(static_cast<int64_t>(position), message);
}
} // namespace

int InitEngine(int* /*pArgc*/, char*** /*pArgv*/, const CEngineConfig* /*pConfig*/) {
    setErrorCallback(&OnEngineError);
    try {
        globalParams = std::make_unique<GlobalParams>();
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

void DestroyEngine() {
    globalParams.reset();
}

} // namespace pdfobjects
