/*
 * Maps an image kind to its file extension, without the dot; "ppm" is the fallback.
 */
#include "ExportOutcome.h"

const char* ImageKindExtension(ImageKind kind) {
    switch (kind) {
    case ImageKind::Jpeg:
        return "jpg";
    case ImageKind::Pbm:
        return "pbm";
    case ImageKind::Png:
        return "png";
    case ImageKind::Ppm:
        break;
    }
    return "ppm";
}
