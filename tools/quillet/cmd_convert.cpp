// quillet convert IN OUT [--gray TYPE] [--binarize METHOD]: loads a page, turns a
// colour page into gray and a gray page into black and white in place, and saves
// the result in the format of OUT's extension.
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "option_values.h"
#include "tool_io.h"

namespace {

struct ConvertOptions {
    std::string input;
    std::string output;
    int gray = -1;      // -1: not asked
    int binarize = -1;  // -1: not asked
};

const char* DepthName(int32_t bitCount) {
    switch (bitCount) {
        case 1: return "1-bit";
        case 8: return "8-bit gray";
        default: return "24-bit colour";
    }
}

int RunConvert(const ConvertOptions& opts) {
    std::string reason;
    if (!CanSaveImageFile(opts.output, reason)) {
        std::fprintf(stderr, "quillet: cannot write '%s': %s\n", opts.output.c_str(), reason.c_str());
        return kExitFile;
    }
    CRasterImage page;
    if (!LoadImageFile(opts.input, page, reason)) {
        std::fprintf(stderr, "quillet: cannot read '%s': %s\n", opts.input.c_str(), reason.c_str());
        return kExitFile;
    }
    const bool toGray = opts.gray >= 0 || opts.binarize >= 0;
    if (toGray && page.bitCount == 24) {
        page.ConvertToGray(nullptr, opts.gray >= 0 ? opts.gray : 0);
        if (page.bitCount != 8) {
            std::fprintf(stderr, "quillet: cannot convert '%s': not enough memory\n", opts.input.c_str());
            return kExitFile;
        }
    }
    if (opts.binarize >= 0 && page.bitCount == 8) {
        page.Binarize(nullptr, opts.binarize);
        if (page.bitCount != 1) {
            std::fprintf(stderr, "quillet: cannot convert '%s': not enough memory\n", opts.input.c_str());
            return kExitFile;
        }
    }
    if (!SaveImageFile(opts.output, page, reason)) {
        std::fprintf(stderr, "quillet: cannot write '%s': %s\n", opts.output.c_str(), reason.c_str());
        return kExitFile;
    }
    std::printf("%s: %dx%d, %s\n", opts.output.c_str(), page.width, page.height, DepthName(page.bitCount));
    return kExitDone;
}

}  // namespace

void AddConvertCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<ConvertOptions>();
    CLI::App* sub = app.add_subcommand("convert", "convert a page: colour to gray, gray to black-and-white, or "
                                                  "just to another file format");
    sub->add_option("IN", opts->input, "input image (BMP, TIFF, PNG, JPEG, PNM)")->required();
    sub->add_option("OUT", opts->output, "output image; the format follows the extension")->required();
    sub->add_option("--gray", opts->gray,
                    "gray conversion type for colour pages: 0 luminance (default), 1 red, 2 green, 3 blue, "
                    "4-9 colour dropping, 10 luminance with white at 245, 11 darkest channel, 12 red-weighted")
        ->check(WholeNumber(0, 12));
    sub->add_option("--binarize", opts->binarize,
                    "binarization method for gray pages: 0 mode, 1 edge valley, 2 local mean logic, "
                    "3 local deviation, 5 two-level Otsu, 6 frame binarizer, 7 flattened Otsu")
        ->check(OneOf({0, 1, 2, 3, 5, 6, 7}));
    sub->callback([opts, &exitCode] { exitCode = RunConvert(*opts); });
}
