/*
 * Reads the header segments at the front of a JPEG and decides whether a CMYK image may keep those
 * bytes. The scan pulls its input through a callback, so it runs forward once and holds only a few
 * bytes of each segment. Input that ends early or stops making sense isn't reported: the markers
 * found so far are returned, and the rule refuses when they are incomplete.
 */
#include "NativeJpeg.h"

#include <algorithm>
#include <cstring>

namespace {
// Exactly size bytes from read into buffer (null: skipped); false when the data ends first.
bool ReadExactly(const std::function<size_t(unsigned char*, size_t)>& read, unsigned char* buffer,
                 size_t size) {
    unsigned char skipped[4096];
    while (size > 0) {
        const size_t want = buffer ? size : std::min(size, sizeof skipped);
        const size_t got = read(buffer ? buffer : skipped, want);
        // A callback claiming more than was asked for counts as a failure too, since size would
        // wrap below zero.
        if (got == 0 || got > want)
            return false;
        size -= got;
        if (buffer)
            buffer += got;
    }
    return true;
}
} // namespace

JpegMarkers InspectJpeg(const std::function<size_t(unsigned char*, size_t)>& read) {
    JpegMarkers markers;
    unsigned char head[4];
    if (!ReadExactly(read, head, 2) || head[0] != 0xFF || head[1] != 0xD8)
        return markers;
    unsigned char segment[16];
    while (ReadExactly(read, head, 2) && head[0] == 0xFF) {
        unsigned char marker = head[1];
        while (marker == 0xFF) { // fill bytes
            if (!ReadExactly(read, &marker, 1))
                return markers;
        }
        if (marker == 0xDA || marker == 0xD9) // the first scan, or the end: no more headers
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows
        if (!ReadExactly(read, head, 2))
            break;
        // The length counts its own two bytes, so 00 0E (14) leaves a body of 12, the least that
        // reaches the transform byte at index 11.
        const size_t length = static_cast<size_t>(head[0]) << 8 | head[1];
        if (length < 2)
            break;
        const size_t body = length - 2;
        const size_t kept = std::min(body, sizeof segment);
        if (!ReadExactly(read, segment, kept) || !ReadExactly(read, nullptr, body - kept))
            break;
        // The tests on kept matter because segment still holds bytes of earlier, longer segments
        // past that point.
        if (marker == 0xEE && kept >= 12 && std::memcmp(segment, "Adobe", 5) == 0) {
            markers.bAdobe = true;
            markers.transform = segment[11];
        }
        // SOF0-SOF15 but DHT (C4), JPG (C8) and DAC (CC): precision, height, width, components.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC && kept >= 6 && markers.components == 0)
            markers.components = segment[5];
    }
    return markers;
}

JpegMarkers InspectJpeg(const unsigned char* data, size_t size) {
    size_t at = 0;
    return InspectJpeg([&](unsigned char* buffer, size_t want) {
        const size_t got = std::min(want, size - at);
        std::memcpy(buffer, data + at, got);
        at += got;
        return got;
    });
}

bool KeepsCmykJpeg(const JpegMarkers& markers, bool bDeviceCmyk, const double decode[8]) {
    // A transform of 1 or -1 is refused here.
    if (!bDeviceCmyk || !markers.bAdobe || markers.components != 4 ||
        (markers.transform != 0 && markers.transform != 2))
        return false;
    for (int c = 0; c < 4; ++c)
        if (decode[2 * c] != 1.0 || decode[2 * c + 1] != 0.0)
            return false;
    return true;
}
