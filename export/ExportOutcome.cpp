#include "ExportOutcome.h"

#include <cstdio>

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
    if (!record.skipped.empty()) {
        ++skippedSmall;
        return;
    }
    if (record.bRepeat) {
        ++repeatedDraws;
        return;
    }
    ++imageCount;
    if (!record.warning.empty())
        ++warnedImages;
    if (record.bWritten) {
        ++written[static_cast<int>(record.kind)];
        bytesWritten += record.bytes;
        paddedImages += record.bPadded ? 1 : 0;
        secondDecoderImages += record.bSecondDecoder ? 1 : 0;
    } else if (!record.failure.empty()) {
        ++failedImages;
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
    std::snprintf(digits, sizeof digits, "%03d", number);
    return root + "-" + digits + "." + ImageKindExtension(kind);
}
