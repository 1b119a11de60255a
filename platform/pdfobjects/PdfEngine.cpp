#include "PdfEngine.h"

#include "ErrorChannel.h"

#include <Error.h>
#include <GlobalParams.h>

#include <cstring>
#include <new>

namespace pdfobjects {

namespace {
// Whether an error tells of damage in the document that can cost images. Warnings do not, nor
// does the JPEG 2000 decoder's complaint when the engine first tries a bare code stream as a JP2
// file (it then opens it as a code stream), nor a font program the engine cannot load (text
// only; an oversized one is handed over empty on purpose).
bool IsDamage(ErrorCategory category, const char* message) {
    if (category != errSyntaxError && category != errIO && category != errInternal)
        return false;
    static const char* const kNoDamage[] = {
        "Malformed JP2 file format: first box must be JPEG 2000 signature box",
        "Embedded font file may be invalid",
    };
    for (const char* text : kNoDamage)
        if (message && std::strncmp(message, text, std::strlen(text)) == 0)
            return false;
    return true;
}

void OnEngineError(ErrorCategory category, Goffset position, const char* message) {
    ReportEngineError(static_cast<int64_t>(position), message, IsDamage(category, message));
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
