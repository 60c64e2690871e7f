// quillet convert IN OUT [--gray TYPE] [--binarize METHOD]: loads a page, turns a
// colour page into gray and a gray page into black and white in place, and saves
// the result in the format of OUT's extension.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "commands.h"
#include "option_values.h"
#include "quillet/page_files.hpp"
#include "quillet/page_tools.hpp"
#include "std_streams.h"
#include "tool_io.h"

namespace {

struct ConvertOptions {
    std::string input;
    std::string output;
    int gray = -1;      // -1: not asked
    int binarize = -1;  // -1: not asked
    std::string format = "tif";  // of OUT "-"
};

const char* DepthName(int32_t bitCount) {
    switch (bitCount) {
        case 1: return "1-bit";
        case 8: return "8-bit gray";
        default: return "24-bit colour";
    }
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "quillet: %s\n", message.c_str());
    return kExitUsage;
}

int RunConvert(const ConvertOptions& given) {
    // "-" is standard input or output; the names in messages stay as given.
    ConvertOptions opts = given;
    StandardStreams streams;
    std::string reason;
    if (opts.output == "-") {
        if (!quillet::IsImagePath("page." + opts.format))
            return Usage("--format wants an image file extension, got '" + opts.format + "'");
        if (!streams.MakeOutput(opts.format, opts.output, reason)) {
            std::fprintf(stderr, "quillet: %s\n", reason.c_str());
            return reason.find("terminal") != std::string::npos ? kExitUsage : kExitFile;
        }
    } else if (!quillet::IsImagePath(opts.output)) {
        return Usage("cannot write '" + opts.output +
                     "': unknown image file extension (use .tif, .tiff, .png, .bmp, .jpg, .jpeg, .pbm, .pgm, .ppm "
                     "or .pnm)");
    }
    if (!quillet::CanSaveImageFile(opts.output, reason)) {
        std::fprintf(stderr, "quillet: cannot write %s: %s\n", streams.Shown("'" + opts.output + "'").c_str(),
                     reason.c_str());
        return kExitFile;
    }
    if (opts.input == "-" && !streams.TakeInput(opts.input, reason)) {
        std::fprintf(stderr, "quillet: %s\n", reason.c_str());
        return reason.find("terminal") != std::string::npos ? kExitUsage : kExitFile;
    }
    const std::string inputName = streams.Shown("'" + opts.input + "'");
    quillet::PageImage page;
    if (const quillet::Status s = quillet::LoadImageFile(opts.input, page, reason); s != quillet::Status::kOk) {
        if (s == quillet::Status::kOutOfMemory) reason = "not enough memory";
        std::fprintf(stderr, "quillet: cannot read %s: %s\n", inputName.c_str(),
                     ReadFailureReason(opts.input, reason).c_str());
        return kExitFile;
    }
    const bool toGray = opts.gray >= 0 || opts.binarize >= 0;
    if (toGray && page.bitsPerPixel == 24) {
        quillet::PageImage gray;
        if (quillet::ConvertToGray(page, opts.gray >= 0 ? opts.gray : 0, gray, reason) != quillet::Status::kOk) {
            std::fprintf(stderr, "quillet: cannot convert %s: not enough memory\n", inputName.c_str());
            return kExitFile;
        }
        page = std::move(gray);
    }
    if (opts.binarize >= 0 && page.bitsPerPixel == 8) {
        quillet::PageImage bw;
        if (quillet::Binarize(page, opts.binarize, bw, reason) != quillet::Status::kOk) {
            std::fprintf(stderr, "quillet: cannot convert %s: not enough memory\n", inputName.c_str());
            return kExitFile;
        }
        page = std::move(bw);
    }
    if (quillet::SaveImageFile(opts.output, page, reason) != quillet::Status::kOk) {
        std::fprintf(stderr, "quillet: cannot write %s: %s\n", streams.Shown("'" + opts.output + "'").c_str(),
                     reason.c_str());
        return kExitFile;
    }
    if (streams.HasOutput() && !streams.SendOutput(reason)) {
        std::fprintf(stderr, "quillet: %s\n", reason.c_str());
        return kExitFile;
    }
    // With the page on standard output, the summary goes to stderr.
    std::fprintf(streams.HasOutput() ? stderr : stdout, "%s: %dx%d, %s\n", streams.Shown(opts.output).c_str(),
                 page.width, page.height, DepthName(page.bitsPerPixel));
    return kExitDone;
}

}  // namespace

void AddConvertCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<ConvertOptions>();
    CLI::App* sub = app.add_subcommand("convert", "convert a page: colour to gray, gray to black-and-white, or "
                                                  "just to another file format");
    sub->add_option("IN", opts->input, "input image (BMP, TIFF, PNG, JPEG, PNM); '-': standard input")->required();
    sub->add_option("OUT", opts->output, "output image; the format follows the extension; '-': standard output")
        ->required();
    sub->add_option("--format", opts->format, "format of OUT '-': tif, png, bmp, jpg, pbm, pgm, ppm (default: tif)");
    sub->add_option("--gray", opts->gray,
                    "gray conversion type for colour pages: 0 luminance (default), 1 red, 2 green, 3 blue, "
                    "4-9 colour dropping, 10 luminance with white at 245, 11 darkest channel, 12 red-weighted")
        ->check(WholeNumber(0, 12));
    sub->add_option("--binarize", opts->binarize,
                    "binarization method for gray pages: 0 mode, 1 edge valley, 2 local mean logic, "
                    "3 local deviation, 5 two-level Otsu, 6 frame binarizer, 7 flattened Otsu")
        ->check(OneOf({0, 1, 2, 3, 5, 6, 7}));
    sub->footer(std::string("Examples:\n"
                            "  quillet convert scan.png gray.png --gray 0      colour to gray, luminance\n"
                            "  quillet convert scan.png bw.tif --binarize 6    gray to black-and-white (G4 TIFF)\n"
                            "  quillet convert - page.png < scan.bmp           from standard input\n\n") +
                kExitCodesHelp);
    sub->callback([opts, &exitCode] { exitCode = RunConvert(*opts); });
}
