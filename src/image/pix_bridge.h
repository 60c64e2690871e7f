// Pixel copies between the image and Leptonica's Pix, for the codec and for the
// few operations done with Leptonica (turning a page). Pix keeps pixels in 32-bit
// words, leftmost pixel in the most significant bits, 1 bit set = black; the copies
// assemble the words from the image's bytes explicitly, so they do not depend on
// the machine's byte order.
#pragma once

#include <memory>

class CImageData;
struct Pix;

struct PixDeleter {
    void operator()(Pix* p) const;
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Fills `image` from a Pix of 1 or 8 bits without palette or 32-bit colour
// (resolution fields left at 0). Returns false when the image cannot be made.
bool PixToImage(Pix* pix, CImageData& image);

// A Pix copy of a 1-, 8- or 24-bit image with its resolution, or null when memory runs out.
PixPtr ImageToPix(const CImageData& image);
