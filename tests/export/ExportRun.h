#pragma once
// Runs ExportDocumentImages on a fixture and keeps what it returned and printed.
#include "ExportDocumentImages.h"

#include <gtest/gtest.h>

#include <string>

struct ExportRun {
    int result = -1;
    std::string out; // standard output
    std::string err; // standard error
};

inline ExportRun RunExport(const std::string& input, const std::string& root,
                           CExportProgress* progress = nullptr) {
    ExportRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.result = ExportDocumentImages(input.c_str(), root.c_str(), progress);
    run.err = testing::internal::GetCapturedStderr();
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

// The same through the outcome-filling export.
inline ExportRun RunExport(const std::string& input, const std::string& root,
                           const ExportOptions& options, ExportOutcome& outcome) {
    ExportRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ExportDocumentImages(input.c_str(), root.c_str(), options, outcome);
    run.result = ExportStatus(outcome);
    run.err = testing::internal::GetCapturedStderr();
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

// "\nPage 1:\nPage 2:..." for pages 1..count.
inline std::string PageAnnouncements(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n)
        text += "\nPage " + std::to_string(n) + ":";
    return text;
}
