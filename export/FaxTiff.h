#pragma once
// A TIFF file of one strip of CCITT fax data, made in memory by libtiff, and libtiff's reading
// of it back, with which the device checks that the file shows the rows the engine decodes.
// Used by one thread; libtiff's messages stay inside (Error()), nothing is printed.
#include "NativeEncoding.h"

#include <functional>
#include <string>
#include <vector>

class FaxTiff {
public:
    // Makes the file of tags with strip (the fax data as stored) as its one strip, replacing any
    // made before. False when libtiff refuses, with Error() set.
    bool Make(const FaxTiffTags& tags, const std::vector<unsigned char>& strip);
    // The file made; empty before Make or after a failed one.
    const std::vector<unsigned char>& Bytes() const { return m_bytes; }
    // Decodes the file made, handing each row to row ((width + 7) / 8 bytes, a 1 bit where the
    // data has black, whatever the photometric tag) from the top; row returns false to stop.
    // False when libtiff cannot open the file or decode a row, with Error() set, or row stopped.
    bool ReadRows(const std::function<bool(const unsigned char* row)>& row);
    const std::string& Error() const { return m_strError; }

private:
    std::vector<unsigned char> m_bytes;
    std::string m_strError;
};
