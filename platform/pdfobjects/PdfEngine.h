#pragma once
// The engine's process-wide state: set up before a document is opened, torn down after the last
// one is released. Calls must not overlap; the export core brackets each document with them.

namespace pdfobjects {

// Configuration record of the engine; no field is needed yet, so callers pass null.
struct CEngineConfig {};

// Sets up the engine's global state and routes its diagnostics to the error channel.
// The argument count and vector are accepted for the engine's callers and not used.
// Returns 0 on success, any other value on failure (then nothing is set up).
int InitEngine(int* pArgc, char*** pArgv, const CEngineConfig* pConfig);

// Releases the global state; harmless when InitEngine failed or was never called.
void DestroyEngine();

} // namespace pdfobjects
