/*
 * Sets up and tears down the engine's globalParams and forwards the engine's errors to the error
 * channel. Atomic counters record each call, including an InitEngine that fails.
 */
#include "PdfEngine.h"

#include "ErrorChannel.h"

#include <Error.h>
#include <GlobalParams.h>

#include <atomic>
#include <new>

namespace pdfobjects {

namespace {
std::atomic<int> g_nNextInitFailure{0};
std::atomic<int> g_nInitCount{0};
std::atomic<int> g_nDestroyCount{0};

void OnEngineError(ErrorCategory /*category*/, Goffset position, const char* message) {
    ReportEngineError(static_cast<int64_t>(position), message);
}
} // namespace

int InitEngine(int* /*pArgc*/, char*** /*pArgv*/, const CEngineConfig* /*pConfig*/) {
    ++g_nInitCount;
    // The exchange clears the code as it reads it, so a set failure hits one call and the next
    // proceeds normally.
    int failure = g_nNextInitFailure.exchange(0);
    if (failure != 0)
        return failure;
    // Registered before GlobalParams is built, so that errors raised during its construction
    // already reach the channel.
    setErrorCallback(&OnEngineError);
    try {
        globalParams = std::make_unique<GlobalParams>();
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

void DestroyEngine() {
    ++g_nDestroyCount;
    globalParams.reset();
}

void SetNextInitFailure(int code) {
    g_nNextInitFailure = code;
}

int GetInitCount() {
    return g_nInitCount;
}

int GetDestroyCount() {
    return g_nDestroyCount;
}

} // namespace pdfobjects
