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
