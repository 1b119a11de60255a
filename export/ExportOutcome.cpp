#include "ExportOutcome.h"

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
