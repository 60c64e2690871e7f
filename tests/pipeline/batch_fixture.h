// A small folder of pages for the batch tests: gray, black-and-white and colour
// pages, a two-page TIFF, a file that is no image and a TIFF cut short.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "fixtures/temp_files.h"
#include "image/image_codec.h"
#include "pipeline_helpers.h"
#include "quillet/page_files.hpp"

namespace pipeline_test {

// Fills a temporary folder with pages and records their paths in the order a batch should take
// them. The constructor does all the work: three images go through the codec, then a two-page TIFF
// is written, and the damaged file is cut from that TIFF, so it must come after the commit.
struct BatchFolder {
    fixtures::TempDir dir;
    std::vector<std::string> inputs;  // in input order

    BatchFolder() {
        fixtures::FormLayout small = fixtures::SmallFormLayout();
        const fixtures::Page form = fixtures::DrawForm(small);
        const fixtures::Page other = fixtures::DrawForm(OtherLayout());
        CImageCodec codec;
        Save(codec, fixtures::ToRaster(form, 8, 25, 230, 10), "a-gray.png");
        Save(codec, fixtures::ToRaster(fixtures::Rotate(form, 0.01), 1), "b-bw.png");
        Save(codec, fixtures::ToRaster(other, 24, 30, 220, 6), "c-colour.bmp");
        std::string reason;
        quillet::PageFileWriter two;
        if (two.Open(dir.Path("d-two.tif"), reason) == quillet::Status::kOk) {
            (void)two.Append(ToPage(fixtures::ToRaster(other, 1), 200), reason);
            (void)two.Append(ToPage(fixtures::ToRaster(form, 1), 300), reason);
            (void)two.Commit(reason);
        }
        // Listed even if writing failed, unlike the images, which Save lists only on success.
        inputs.push_back(dir.Path("d-two.tif"));
        inputs.push_back(dir.Write("e-junk.png", "this is not an image"));
        std::ifstream in(dir.Path("d-two.tif"), std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), {});
        // Keeps the first third of the bytes, so the file starts like a real TIFF but ends early.
        inputs.push_back(dir.Write("f-cut.tif", whole.substr(0, whole.size() / 3)));
    }

private:
    void Save(CImageCodec& codec, const CRasterImage& img, const std::string& name) {
        if (codec.Save(img, dir.Path(name), 0) == 1) inputs.push_back(dir.Path(name));
    }
};

// Binary mode keeps the bytes unchanged for exact comparison; a file that cannot be opened gives
// an empty string.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace pipeline_test
