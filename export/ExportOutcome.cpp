/*
 * Turns the results of an export into fixed words and running totals. The switches map failures,
 * image kinds and masks to string literals, so callers may keep the pointers and free nothing.
 * CountImage adds one record at a time to its outcome, choosing the totals by the record's texts
 * and flags. It takes no lock, so threads sharing an outcome must take turns.
 */
#include "ExportOutcome.h"

#include <cstdio>

DocumentFailureWords FailureWords(DocumentFailure failure) {
    switch (failure) {
    // Leaves the switch for the empty entry at the end, which also serves a value that matches no
    // enumerator.
    case DocumentFailure::None:
        break;
    case DocumentFailure::CannotOpen:
        return {kReasonCannotOpen, "cannot be opened", "The document cannot be opened", true};
    case DocumentFailure::Damaged:
        return {kReasonDamaged, "damaged", "The document is not a PDF, or is damaged beyond repair",
                true};
    case DocumentFailure::NeedsPassword:
        return {kReasonNeedsPassword, "needs a password",
                "The document is encrypted and needs a password", false};
    case DocumentFailure::EngineNotStarted:
        return {kReasonEngine, "PDF engine not started", "The PDF engine could not be started",
                false};
    case DocumentFailure::OutputFull:
        return {kReasonOutputFull, "disk full", "The output folder's disk is full", true};
    case DocumentFailure::Aborted:
        return {kReasonInterrupted, "aborted", "Stopped on request", false};
    case DocumentFailure::TimeLimit:
        return {kReasonTimeLimit, "time limit", "Stopped by the time limit", false};
    case DocumentFailure::BadPageRange:
        return {kReasonBadPageRange, "no such pages", "The pages asked for are not in the document",
                true};
    case DocumentFailure::ProcessEnded:
        return {kReasonProcessEnded, "process ended", "The export process ended early", true};
    case DocumentFailure::MemoryLimit:
        return {kReasonOutOfMemory, "out of memory",
                "The export process went over the memory limit", true};
    case DocumentFailure::OutputFolder:
        return {kReasonCannotWrite, "output folder refused", "Its output folder cannot be used",
                true};
    case DocumentFailure::EngineCrash:
        return {kReasonEngineCrash, "engine crashed", "The PDF engine crashed on the document",
                true};
    }
    return {"", "", "", false};
}

const char* ImageKindExtension(ImageKind kind) {
    switch (kind) {
    case ImageKind::Jpeg:
        return "jpg";
    case ImageKind::Pbm:
        return "pbm";
    case ImageKind::Png:
        return "png";
    case ImageKind::Jp2:
        return "jp2";
    case ImageKind::J2k:
        return "j2k";
    case ImageKind::Tif:
        return "tif";
    case ImageKind::Ppm:
        break;
    }
    return "ppm";
}

const char* ImageMaskName(ImageMask mask) {
    switch (mask) {
    case ImageMask::None:
        return "";
    case ImageMask::SoftMask:
        return "smask";
    case ImageMask::SoftMaskInData:
        return "smask-in-data";
    case ImageMask::StencilMask:
        return "mask";
    case ImageMask::ColourKey:
        return "color-key";
    }
    return "";
}

void ExportOutcome::CountImage(const ImageRecord& record) {
    // The tests run in order of precedence: a skipped record counts only in skippedSmall, whatever
    // its other flags, and never reaches imageCount.
    if (!record.skipped.empty()) {
        ++skippedSmall;
        return;
    }
    if (record.bRepeat) {
        ++repeatedDraws;
        return;
    }
    // From here a record adds to exactly one of written, failedImages and listed, so each call
    // keeps their sum in step with imageCount.
    ++imageCount;
    if (!record.warning.empty())
        ++warnedImages;
    if (record.bWritten) {
        // The enumerator's value is the index, so kImageKinds must grow with ImageKind: Tif is 6,
        // the last of 7 slots.
        ++written[static_cast<int>(record.kind)];
        bytesWritten += record.bytes;
        paddedImages += record.bPadded ? 1 : 0;
        secondDecoderImages += record.bSecondDecoder ? 1 : 0;
    } else if (!record.failure.empty()) {
        ++failedImages;
        // The reason is not empty in this branch, so an empty firstFailedReason means no failure
        // was recorded yet; later ones leave the first in place.
        if (firstFailedReason.empty()) {
            firstFailedFile = record.file;
            firstFailedReason = record.failure;
        }
    } else {
        ++listed[static_cast<int>(record.kind)];
    }
}

std::string ImageFileName(const std::string& root, int number, ImageKind kind) {
    char digits[16];
    // The width is a minimum: root "scan" and Png give scan-007.png for 7 and scan-1234.png for
    // 1234.
    std::snprintf(digits, sizeof digits, "%03d", number);
    return root + "-" + digits + "." + ImageKindExtension(kind);
}
