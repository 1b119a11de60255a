/*
 * Wraps fax data in a one-strip TIFF and decodes it again, with libtiff working on a byte vector
 * instead of a disk file. Open gives libtiff the callbacks and a MemoryFile, which points at the
 * object's bytes and error text and must outlive the TIFF handle. ReadRows decodes the bytes that
 * Make left, so Make comes first. Both clear the error text at the start, and the first libtiff
 * error of the call is kept there.
 */
#include "FaxTiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The file in memory that libtiff reads and writes through its client procedures.
struct MemoryFile {
    std::vector<unsigned char>* bytes;
    uint64_t pos = 0;
    std::string* error;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    const uint64_t have = file->bytes->size();
    // A position at or past the end yields 0 bytes, which also keeps the subtraction from
    // wrapping. With 100 bytes, position 90 and size 32, 10 are copied.
    const uint64_t count = file->pos >= have ? 0 : std::min<uint64_t>(have - file->pos, size);
    if (count > 0)
        std::memcpy(buffer, file->bytes->data() + file->pos, count);
    file->pos += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size < 0)
        return -1;
    const uint64_t end = file->pos + static_cast<uint64_t>(size);
    // Only a write past the end grows the vector, with zeros in a gap left by a seek; a write
    // inside it replaces bytes in place.
    if (end > file->bytes->size())
        file->bytes->resize(end);
    std::memcpy(file->bytes->data() + file->pos, buffer, static_cast<size_t>(size));
    file->pos = end;
    return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    const uint64_t base = whence == SEEK_CUR   ? file->pos
                          : whence == SEEK_END ? file->bytes->size()
                                               : 0;
    // The unsigned sum wraps as needed: from position 100, an offset of 2^64 - 20 gives 80.
    file->pos = base + offset; // libtiff passes negative offsets as their two's complement
    return file->pos;
}

int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes->size();
}

int MapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void UnmapProc(thandle_t, void*, toff_t) {}

int KeepError(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    auto* error = static_cast<std::string*>(userData);
    // Later messages are dropped, as they often only follow from the first. Returning 1 marks them
    // handled, so libtiff's global handler does not print them.
    if (!error->empty())
        return 1;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    *error = std::string(module ? module : "libtiff") + ": " + text;
    return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

std::unique_ptr<TIFF, TiffCloser> Open(MemoryFile& file, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, file.error);
    TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
    TIFF* tif = TIFFClientOpenExt("fax", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc,
                                  SizeProc, MapProc, UnmapProc, options);
    // The handle has its own copy of the handlers by now, so the options can go whether or not the
    // open succeeded.
    TIFFOpenOptionsFree(options);
    return std::unique_ptr<TIFF, TiffCloser>(tif);
}

} // namespace

bool FaxTiff::Make(const FaxTiffTags& tags, const std::vector<unsigned char>& strip) {
    m_bytes.clear();
    m_strError.clear();
    MemoryFile file{&m_bytes, 0, &m_strError};
    bool bOk = false;
    {
        // "m": no memory mapping, "l": little-endian, as most fax TIFF files are.
        std::unique_ptr<TIFF, TiffCloser> tif = Open(file, "wml");
        if (tif) {
            TIFF* t = tif.get();
            bOk = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(tags.width)) &&
                  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(tags.height)) &&
                  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1) &&
                  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1) &&
                  TIFFSetField(t, TIFFTAG_COMPRESSION, tags.compression) &&
                  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, tags.photometric) &&
                  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
                  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(tags.height));
            // The option tags belong to the fax codecs, so libtiff accepts them only once the
            // compression tag is set.
            if (bOk && tags.compression == COMPRESSION_CCITTFAX3)
                bOk = TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, tags.t4Options);
            else if (bOk && tags.compression == COMPRESSION_CCITTFAX4)
                bOk = TIFFSetField(t, TIFFTAG_GROUP4OPTIONS, 0u);
            // The strip is stored without encoding, and before the directory, which records its
            // offset and size.
            bOk = bOk &&
                  TIFFWriteRawStrip(t, 0, const_cast<unsigned char*>(strip.data()),
                                    static_cast<tmsize_t>(strip.size())) >= 0 &&
                  TIFFWriteDirectory(t);
        }
    }
    if (!bOk) {
        // The handle is closed by now, so nothing libtiff writes on closing can refill the cleared
        // bytes.
        m_bytes.clear();
        if (m_strError.empty())
            m_strError = "libtiff could not write the file";
    }
    return bOk;
}

bool FaxTiff::ReadRows(const std::function<bool(const unsigned char* row)>& row) {
    m_strError.clear();
    MemoryFile file{&m_bytes, 0, &m_strError};
    std::unique_ptr<TIFF, TiffCloser> tif = Open(file, "rm");
    if (!tif) {
        if (m_strError.empty())
            m_strError = "libtiff could not read the file";
        return false;
    }
    uint32_t height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    const tmsize_t rowBytes = TIFFScanlineSize(tif.get());
    if (rowBytes <= 0)
        return false;
    // One buffer serves every row, so the callback must copy what it wants to keep. A width of
    // 1728 gives 216 bytes.
    std::vector<unsigned char> buffer(static_cast<size_t>(rowBytes));
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif.get(), buffer.data(), y, 0) < 0)
            return false;
        // The fax decoder can report a bad code and still return success, so the return value
        // alone does not settle it.
        if (!m_strError.empty()) // a row decoded with an error is not the data's row
            return false;
        if (!row(buffer.data()))
            return false;
    }
    return true;
}
