// Draws a folder of sample pages for the batch forms of the tool.
//   make-sample-folder DIR         a small mixed folder: gray and colour pages, a
//                                  slightly turned page and a two-page TIFF
//   make-sample-folder DIR COUNT   COUNT A4 300 dpi gray PNG pages (for benchmarks)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/page_drawing.h"
#include "image/image_codec.h"

namespace {

namespace fs = std::filesystem;

// Distinct pages drawn for a benchmark folder; the others are copies of them.
constexpr int kDistinctPages = 8;

// The fields not set here keep the defaults of FormLayout.
fixtures::FormLayout Layout(uint32_t seed, int32_t rows, int32_t cols) {
    fixtures::FormLayout f;
    f.seed = seed;
    f.rows = rows;
    f.cols = cols;
    return f;
}

bool Save(const CRasterImage& img, const std::string& path) {
    CImageCodec codec;
    if (codec.Save(img, path, 0) == 1) return true;
    std::fprintf(stderr, "make-sample-folder: cannot write '%s'\n", path.c_str());
    return false;
}

int MixedFolder(const std::string& dir) {
    const fixtures::Page a = fixtures::DrawForm(Layout(11, 12, 5));
    const fixtures::Page b = fixtures::Rotate(fixtures::DrawForm(Layout(12, 8, 3)), 0.008);
    const fixtures::Page c = fixtures::DrawForm(Layout(13, 16, 4));
    // The && chain stops at the first page that cannot be saved, so the later files are then not
    // written.
    bool ok = Save(fixtures::ToRaster(a, 8, 30, 225, 12, 3), dir + "/form-1.png") &&
              Save(fixtures::ToRaster(b, 8, 30, 225, 12, 4), dir + "/form-2-turned.png") &&
              Save(fixtures::ToRaster(c, 24, 40, 230, 10, 5), dir + "/form-3-colour.jpg");
    CTiffPageWriter two;
    std::string reason;
    ok = ok && two.Open(dir + "/form-4-two-pages.tif", reason) == 1;
    // Pages 1 and 3 of the folder are reused as 1-bit pages, so the TIFF shows the same forms as
    // form-1 and form-3-colour.
    for (const fixtures::Page* p : {&a, &c}) {
        CRasterImage page = fixtures::ToRaster(*p, 1);
        // Has to be set before Append takes the page.
        page.xResolution = page.yResolution = 300;
        ok = ok && two.Append(page, reason) == 1;
    }
    // `ok` carries any earlier failure forward, so the TIFF is committed only when the single
    // pages were saved and both appends succeeded.
    ok = ok && two.Commit(reason) == 1;
    if (!ok) return 3;
    std::printf("wrote %s: 3 single pages and a two-page TIFF (A4, 300 dpi)\n", dir.c_str());
    return 0;
}

int BenchFolder(const std::string& dir, int count) {
    for (int i = 0; i < count; ++i) {
        char name[32];
        // Padding to four digits keeps names in numeric order up to page-9999; larger numbers
        // simply grow longer and still fit the buffer.
        std::snprintf(name, sizeof name, "/page-%04d.png", i);
        if (i < kDistinctPages) {
            // Seed, rows and columns all follow from the index, so each run asks for the same
            // layouts: page 7 gets seed 107, 12 rows and 4 columns.
            const fixtures::Page p = fixtures::DrawForm(Layout(100 + static_cast<uint32_t>(i), 10 + i % 5, 3 + i % 3));
            if (!Save(fixtures::ToRaster(p, 8, 30, 225, 12, static_cast<uint32_t>(i)), dir + name)) return 3;
        } else {
            char first[32];
            // Page 10 copies page-0002. The source exists by then, because the loop writes the
            // distinct pages first.
            std::snprintf(first, sizeof first, "/page-%04d.png", i % kDistinctPages);
            std::error_code ec;
            // Overwriting lets the tool run again on a folder it has already filled. Passing `ec`
            // turns a failed copy into an exit code instead of an exception.
            fs::copy_file(dir + first, dir + name, fs::copy_options::overwrite_existing, ec);
            if (ec) return 3;
        }
    }
    std::printf("wrote %s: %d A4 300 dpi gray pages\n", dir.c_str(), count);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make-sample-folder DIR [COUNT]\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    // A folder that already exists is no error, so its other files stay and pages of the same name
    // are replaced.
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "make-sample-folder: cannot make '%s'\n", dir.c_str());
        return 3;
    }
    if (argc == 2) return MixedFolder(dir);
    const int count = std::atoi(argv[2]);
    // atoi gives 0 for text that does not start with a number, so "abc" is refused here along with
    // zero and negative counts.
    if (count <= 0) {
        std::fprintf(stderr, "make-sample-folder: COUNT must be a positive number\n");
        return 2;
    }
    return BenchFolder(dir, count);
}
