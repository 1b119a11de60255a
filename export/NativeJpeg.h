#pragma once
// When a four-component JPEG (CMYK, or YCCK) keeps its stored bytes as a .jpg under --native: a
// JPEG reader must show the picture the page shows. Readers take such data as Adobe writes it,
// by its APP14 marker, with the inks inverted (0 is full ink); the page shows the samples through
// the image's decode array. So the data is kept only with that marker and the decode array that
// inverts every ink, [1 0 1 0 1 0 1 0], in DeviceCMYK; else it is converted as without --native.
// Pure; any thread.
#include <cstddef>
#include <functional>

// What a JPEG's markers say, as far as the rule needs.
struct JpegMarkers {
    bool bAdobe = false; // an APP14 "Adobe" segment
    int transform = -1;  // its colour transform: 0 none (CMYK), 1 YCbCr, 2 YCCK; -1 without one
    int components = 0;  // of its first frame header (SOFn); 0 when not within the bytes
};

// The markers of the JPEG data that read hands over (up to size bytes into buffer a call, the
// bytes given back; 0 at the end): its segments up to the first scan, skipping through the
// others (an ICC profile may come first).
JpegMarkers InspectJpeg(const std::function<size_t(unsigned char* buffer, size_t size)>& read);
// The same over the size bytes at data.
JpegMarkers InspectJpeg(const unsigned char* data, size_t size);

// Whether a DeviceCMYK image (bDeviceCmyk) with decode (the low and high value of each of its
// four components, in order) and markers keeps its JPEG data as stored.
bool KeepsCmykJpeg(const JpegMarkers& markers, bool bDeviceCmyk, const double decode[8]);
