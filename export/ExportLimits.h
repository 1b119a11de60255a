#pragma once
// Bounds on what one document may make the export write, whatever the document declares. The
// defaults here are the product's; tests and the fuzzer lower them through ExportOptions.
#include <cstdint>

struct ExportLimits {
    int maxImages = 1000000;                      // images per document
    // Draws of one image object on one page that are written (far above what a real page does);
    // later ones are reported as capped.
    int maxDrawsPerObject = 10000;
    int64_t maxPaddingBytes = int64_t(256) << 20; // padding of an image whose data ends early
    // Padding of all the images of the document together (an image drawn again is padded again).
    int64_t maxDocumentPaddingBytes = int64_t(512) << 20;
    int64_t maxRowBytes = int64_t(64) << 20;      // one row of an image as the reader holds it
    int64_t maxFileBytes = -1;                    // any one file; -1: no limit
    // The second JBIG2 decoder's memory for one image, and the most data it is given.
    int64_t maxJbig2DecoderBytes = int64_t(256) << 20;
    // Pixels that a JBIG2 image's segments declare (page, regions, patterns): the engine
    // decodes them all, however little data there is.
    int64_t maxJbig2Pixels = int64_t(1) << 31;
    // Decoded bytes of any one stream that the engine decodes as content (page contents, forms,
    // patterns, annotation appearances); see ContentCheck.
    int64_t maxContentBytes = int64_t(128) << 20;
    // Decoded bytes of an ICC profile handed to the engine: real ones hold a few MiB at most. A
    // larger one is not read, the image's colours coming through its alternate space.
    int64_t maxProfileBytes = int64_t(8) << 20;
    // Decoded bytes of a font program or a CMap (ToUnicode, encoding) handed to the engine: the
    // largest real fonts hold some tens of MiB. Text is not drawn, so a larger one is not read.
    int64_t maxFontBytes = int64_t(64) << 20;
    // A mask held in memory, resampled to its image's width, to become the image's alpha.
    int64_t maxMaskBytes = int64_t(256) << 20;
};
