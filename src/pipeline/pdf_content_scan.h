// What a PDF page paints, from its content stream: the count of painting
// operations and, when the one thing painted is an image XObject, its name and the
// transformation that places it. Invisible text (rendering modes 3 and 7, a text
// layer over a scan) paints nothing. The scan follows q/Q and cm; it does not look
// inside form XObjects, which count as painting.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <array>
#include <cstdint>
#include <string>

namespace quillet {

struct PdfPageContent {
    int32_t paints = 0;  // painting operations, images among them
    int32_t images = 0;  // image XObjects drawn
    std::string imageName;  // the last image drawn, e.g. "/Im0"
    std::array<double, 6> placement{1, 0, 0, 1, 0, 0};  // its transformation a b c d e f
    // True when the page paints one image and nothing else.
    bool OneImage() const { return paints == 1 && images == 1; }
};

// Scans the page's content streams. Throws what qpdf throws for a stream it cannot
// read, and std::length_error for one above 64 MiB decoded; the caller turns that
// into a reason.
PdfPageContent ScanPageContent(QPDFPageObjectHelper& page);

}  // namespace quillet
