// Draws the project's sample form page (A4 at 300 dpi, 8-bit gray: a ruled table
// with text in the cells and strokes crossing the lines) and saves it.
#include <cstdio>
#include <string>

#include "fixtures/page_drawing.h"
#include "image/image_codec.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample OUT\n");
        return 2;
    }
    const fixtures::Page page = fixtures::DrawForm(fixtures::FormLayout{});
    CRasterImage image = fixtures::ToRaster(page, 8, 30, 225, 12, 3);
    CImageCodec codec;
    if (codec.Save(image, argv[1], 0) == 0) {
        std::fprintf(stderr, "make-sample: cannot write '%s'\n", argv[1]);
        return 3;
    }
    std::printf("wrote %s (%dx%d, 8-bit)\n", argv[1], image.width, image.height);
    return 0;
}
