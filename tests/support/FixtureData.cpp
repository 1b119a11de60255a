#include "FixtureData.h"

#include <goo/JpegWriter.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>
#include <zlib.h>

std::string DeflateBytes(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  6) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

std::string Ascii85Encode(const std::string& data) {
    std::string out;
    size_t i = 0;
    while (i < data.size()) {
        size_t n = std::min<size_t>(4, data.size() - i);
        uint32_t value = 0;
        for (size_t k = 0; k < 4; ++k)
            value = (value << 8) | (k < n ? static_cast<unsigned char>(data[i + k]) : 0);
        if (n == 4 && value == 0) {
            out += 'z';
        } else {
            char digits[5];
            for (int k = 4; k >= 0; --k) {
                digits[k] = static_cast<char>('!' + value % 85);
                value /= 85;
            }
            out.append(digits, n + 1);
        }
        i += n;
    }
    return out + "~>";
}

std::string EncodeJpeg(int width, int height, int components, const std::string& pixels,
                       int quality) {
    JpegWriter::Format format = components == 1   ? JpegWriter::GRAY
                                : components == 4 ? JpegWriter::CMYK
                                                  : JpegWriter::RGB;
    char* buffer = nullptr;
    size_t size = 0;
    FILE* pFile = open_memstream(&buffer, &size);
    if (!pFile)
        throw std::runtime_error("open_memstream failed");
    {
        JpegWriter writer(quality, false, format);
        if (!writer.init(pFile, width, height, 72, 72))
            throw std::runtime_error("JPEG init failed");
        std::vector<unsigned char> row(static_cast<size_t>(width) * components);
        for (int y = 0; y < height; ++y) {
            std::copy(pixels.begin() + static_cast<long>(y) * width * components,
                      pixels.begin() + static_cast<long>(y + 1) * width * components, row.begin());
            unsigned char* pRow = row.data();
            writer.writeRow(&pRow);
        }
        writer.close();
    }
    std::fclose(pFile);
    std::string out(buffer, size);
    std::free(buffer);
    return out;
}

std::string PseudoRandomBytes(size_t count, unsigned seed) {
    std::string out(count, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        out[i] = static_cast<char>(state >> 24);
    }
    return out;
}
