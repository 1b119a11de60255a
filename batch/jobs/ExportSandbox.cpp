/*
 * Turns the job options into what EnterWorkerSandbox needs, then decides whether a refusal stops
 * the export.
 */
#include "ExportSandbox.h"

#include "OutputFolder.h"
#include "WorkerSandbox.h"

#include <cstdio>

bool EnterExportSandbox(const JobOptions& opt, const std::string& input, const std::string& root,
                        std::string& error) {
    // Empty for the root form, which is not tied to outputFolder, and for a listing, which writes
    // nothing.
    const std::string fence = opt.bRootForm || opt.bList ? "" : opt.outputFolder;
    COutputFolder folder;
    if (!opt.bList)
        folder.OpenFolderOfRoot(root, fence);
    if (EnterWorkerSandbox(opt.sandbox, input, fence, folder.Fd(), error))
        return true;
    // Only Require makes a refusal fatal; otherwise the export goes on, even when bQuiet hides the
    // message.
    if (opt.sandbox == SandboxMode::Require)
        return false;
    if (!opt.bQuiet)
        std::fprintf(stderr, "folinex-export: the sandbox is incomplete: %s\n", error.c_str());
    return true;
}
