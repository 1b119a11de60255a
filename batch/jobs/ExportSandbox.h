#pragma once
// The sandbox of one export process (folinex-export's forked workers and the dialog's exec'd
// ones alike), entered by ExportOne before it opens its document (see WorkerSandbox.h).
#include "JobOptions.h"

#include <string>

// Confines this export process, as opt asks (--sandbox, --no-sandbox), to reading input and
// writing in root's folder as the export will open it (below the output folder, the user's own
// links followed, another user's refused). False when it must not export (--sandbox=require and
// a part missing or refused, error says why); a part refused otherwise is told in one line on
// standard error (not with --quiet). Once per process, on its only thread.
bool EnterExportSandbox(const JobOptions& opt, const std::string& input, const std::string& root,
                        std::string& error);
