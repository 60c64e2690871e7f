// Rotation by three shears keeps a 1-bit page 1-bit and thin lines unbroken at
// the small angles of scanning skew; Leptonica falls back to sampling where
// shears would distort (large angles).
#include "pipeline/deskew.h"

#include <leptonica/allheaders.h>

#include "image/image_codec.h"
#include "image/pix_bridge.h"

namespace quillet {

bool TurnPageStraight(CImageData& page, double skew) {
    if (!page.HasPixels() || page.bitCount != 1) return false;
    if (skew == 0.0 || !(skew == skew)) return true;
    PixPtr pix = ImageToPix(page);
    if (!pix) return false;
    // Leptonica turns clockwise for a positive angle: a page whose lines rise to
    // the right (positive skew) comes straight with the same angle. Width and
    // height 0 keep the page's size.
    PixPtr turned(pixRotate(pix.get(), static_cast<l_float32>(skew), L_ROTATE_SHEAR, L_BRING_IN_WHITE, 0, 0));
    if (!turned || pixGetWidth(turned.get()) != page.width || pixGetHeight(turned.get()) != page.height ||
        pixGetDepth(turned.get()) != 1)
        return false;
    CImageData straight;
    if (!PixToImage(turned.get(), straight)) return false;
    const int32_t xres = page.xResolution, yres = page.yResolution, known = page.resolutionKnown;
    CImageCodec::Adopt(page, straight);
    page.xResolution = xres;
    page.yResolution = yres;
    page.resolutionKnown = known;
    return true;
}

}  // namespace quillet
