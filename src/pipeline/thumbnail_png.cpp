// The picture goes into a Leptonica Pix with a colour map and Leptonica writes
// the PNG into memory; the caller puts the bytes in place.
#include "pipeline/thumbnail_png.h"

#include <leptonica/allheaders.h>

#include <array>
#include <memory>

#include "image/pix_bridge.h"

namespace quillet {
namespace {

// The picture's pixel at (x, y) as 0xRRGGBB.
uint32_t ColourAt(const PageImage& p, const uint8_t* row, int32_t x) {
    switch (p.bitsPerPixel) {
        case 1: return ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0x000000u : 0xffffffu;
        case 8: return row[x] * 0x010101u;
        default: {
            const uint8_t* q = row + 3 * static_cast<size_t>(x);
            return static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[1]) << 8 | q[0];
        }
    }
}

// The picture as palette indices: every pixel's colour looked up in a small
// open-addressing table, colours numbered in the order met.
struct Indexed {
    std::vector<uint32_t> colours;
    std::vector<uint8_t> index;  // width * height

    // Returns false when the picture has more than 256 colours.
    bool From(const PageImage& p) {
        constexpr size_t kSlots = 1024;  // four times the most colours: short probes
        std::array<int32_t, kSlots> slot;
        slot.fill(-1);
        index.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
        size_t at = 0;
        for (int32_t y = 0; y < p.height; ++y) {
            const uint8_t* row = p.Row(y);
            for (int32_t x = 0; x < p.width; ++x) {
                const uint32_t c = ColourAt(p, row, x);
                size_t h = (c * 2654435761u) >> 22;
                while (slot[h] >= 0 && colours[static_cast<size_t>(slot[h])] != c) h = (h + 1) & (kSlots - 1);
                if (slot[h] < 0) {
                    if (colours.size() == 256) return false;
                    slot[h] = static_cast<int32_t>(colours.size());
                    colours.push_back(c);
                }
                index[at++] = static_cast<uint8_t>(slot[h]);
            }
        }
        return true;
    }
};

PixPtr PalettePix(const PageImage& p, const Indexed& pic) {
    const size_t n = pic.colours.size();
    const l_int32 depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    PixPtr pix(pixCreate(p.width, p.height, depth));
    if (!pix) return nullptr;
    PIXCMAP* map = pixcmapCreate(depth);
    if (map == nullptr) return nullptr;
    for (uint32_t c : pic.colours) pixcmapAddColor(map, (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
    pixSetColormap(pix.get(), map);
    const l_int32 wpl = pixGetWpl(pix.get());
    l_uint32* data = pixGetData(pix.get());
    const uint8_t* index = pic.index.data();
    for (int32_t y = 0; y < p.height; ++y) {
        l_uint32* line = data + static_cast<size_t>(y) * static_cast<size_t>(wpl);
        for (int32_t x = 0; x < p.width; ++x, ++index) {
            switch (depth) {
                case 1: if (*index) SET_DATA_BIT(line, x); break;
                case 2: SET_DATA_DIBIT(line, x, *index); break;
                case 4: SET_DATA_QBIT(line, x, *index); break;
                default: SET_DATA_BYTE(line, x, *index); break;
            }
        }
    }
    return pix;
}

PixPtr ColourPix(const PageImage& p) {
    PixPtr pix(pixCreate(p.width, p.height, 32));
    if (!pix) return nullptr;
    const l_int32 wpl = pixGetWpl(pix.get());
    l_uint32* data = pixGetData(pix.get());
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* row = p.Row(y);
        l_uint32* line = data + static_cast<size_t>(y) * static_cast<size_t>(wpl);
        for (int32_t x = 0; x < p.width; ++x) {
            const uint32_t c = ColourAt(p, row, x);
            composeRGBPixel((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff, line + x);
        }
    }
    return pix;
}

}  // namespace

bool EncodeThumbnailPng(const PageImage& picture, std::vector<uint8_t>& png, std::string& reason) {
    const int32_t bpp = picture.bitsPerPixel;
    if (picture.Empty() || picture.width <= 0 || picture.height <= 0 || (bpp != 1 && bpp != 8 && bpp != 24) ||
        picture.stride < PageImage::StrideFor(picture.width, bpp) ||
        picture.pixels.size() < static_cast<size_t>(picture.height) * static_cast<size_t>(picture.stride)) {
        reason = "no picture to write";
        return false;
    }
    try {
        Indexed indexed;
        PixPtr pix = indexed.From(picture) ? PalettePix(picture, indexed) : ColourPix(picture);
        l_uint8* bytes = nullptr;
        size_t size = 0;
        if (!pix || pixWriteMem(&bytes, &size, pix.get(), IFF_PNG) != 0 || bytes == nullptr) {
            lept_free(bytes);
            reason = "cannot encode the thumbnail";
            return false;
        }
        png.assign(bytes, bytes + size);
        lept_free(bytes);
        return true;
    } catch (...) {
        reason = "not enough memory for the thumbnail";
        return false;
    }
}

}  // namespace quillet
