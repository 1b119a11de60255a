// The export program's worker form, "folinex-export --worker" as the dialog starts it
// (RunWorkerProgram), with an engine that tries to escape (CEscapingEngine, its paths beside
// the document): what a document that took over the engine finds in the dialog's export
// processes.
#include "CEscapingEngine.h"
#include "WorkerProgram.h"

int main(int argc, char* argv[]) {
    static CEscapingEngine engine;
    return RunWorkerProgram(argc, argv, &engine);
}
