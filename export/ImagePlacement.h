#pragma once
// Where a drawn image sits on its page and at what resolution it is drawn. Pure arithmetic on
// the engine's matrices (a b c d e f: x' = a x + c y + e, y' = b x + d y + f).
#include <array>

struct ImagePlacement {
    bool bKnown = false; // false: no page shows it (a rescued image), or its matrix, box or
                         // resolution is not finite
    // The smallest box holding the image's unit square, in points of the page's default user
    // space (y up, before the page's rotation): x0, y0, x1, y1 with x0 <= x1, y0 <= y1.
    std::array<double, 4> bbox{};
    // Samples per inch along the image's own x and y axes; 0 where an axis has no length.
    std::array<double, 2> ppi{};
};

// The placement of a width x height image whose unit square ctm maps to device space, where
// defaultInverse maps device space back to the page's default user space (the inverse of the
// matrix the engine began the page with). Both arrays hold six numbers.
ImagePlacement PlaceImage(const double* ctm, const double* defaultInverse, int width, int height);

// a then b: the matrix mapping p to b(a(p)).
std::array<double, 6> ConcatMatrices(const double* a, const double* b);
