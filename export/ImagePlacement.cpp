#include "ImagePlacement.h"

#include <algorithm>
#include <cmath>

std::array<double, 6> ConcatMatrices(const double* a, const double* b) {
    return {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
            a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
            a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
}

ImagePlacement PlaceImage(const double* ctm, const double* defaultInverse, int width, int height) {
    const std::array<double, 6> m = ConcatMatrices(ctm, defaultInverse);
    ImagePlacement placement;
    for (double value : m)
        if (!std::isfinite(value))
            return placement;
    // The corners of the unit square: the origin, the ends of both axes and their sum.
    const double xs[4] = {m[4], m[4] + m[0], m[4] + m[2], m[4] + m[0] + m[2]};
    const double ys[4] = {m[5], m[5] + m[1], m[5] + m[3], m[5] + m[1] + m[3]};
    placement.bbox = {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                      *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)};
    // Points are 1/72 inch; the axis lengths are in points.
    const double xLength = std::hypot(m[0], m[1]);
    const double yLength = std::hypot(m[2], m[3]);
    placement.ppi = {xLength > 0 ? width * 72.0 / xLength : 0.0,
                     yLength > 0 ? height * 72.0 / yLength : 0.0};
    // A box or resolution past the largest number is no placement either.
    for (const double value : placement.bbox)
        if (!std::isfinite(value))
            return ImagePlacement();
    for (const double value : placement.ppi)
        if (!std::isfinite(value))
            return ImagePlacement();
    placement.bKnown = true;
    return placement;
}
