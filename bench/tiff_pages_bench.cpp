// Reading many pages: one TIFF of N pages against N one-page TIFFs of the same
// page, both read through PageFileReader (open, every page, close), so the ratio
// shows what a page of a multi-page file costs beyond a page of its own file.
// Also prints the time per page of a multi-page file at N/16, N/4 and N pages,
// which stays flat when reading is linear in the pages.
//   tiff_pages_bench [PAGES] [REPEATS] [DIR]   (files made in a DIR given are kept)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/page_drawing.h"
#include "image/image_codec.h"
#include "quillet/page_files.hpp"

namespace {

namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A small form page, 1 bit (group 4), as scanned multi-page batches are.
CRasterImage SmallPage() {
    fixtures::Page page = fixtures::DrawForm(fixtures::SmallFormLayout());
    return fixtures::ToRaster(page, 1);
}

bool WriteMultiPage(const std::string& path, const CRasterImage& page, int32_t pages) {
    CTiffPageWriter writer;
    std::string reason;
    if (writer.Open(path, reason) == 0) return false;
    for (int32_t i = 0; i < pages; ++i)
        if (writer.Append(page, reason) == 0) return false;
    return writer.Commit(reason) != 0;
}

// Reads every page of every file; returns the pages read, or -1 on a failure.
int64_t ReadAll(const std::vector<std::string>& files) {
    int64_t pages = 0;
    for (const std::string& f : files) {
        quillet::PageFileReader reader;
        std::string reason;
        if (reader.Open(f, reason) != quillet::Status::kOk) return -1;
        for (int32_t i = 0; i < reader.PageCount(); ++i) {
            quillet::PageImage page;
            if (reader.ReadPage(i, page, reason) != quillet::Status::kOk) return -1;
            ++pages;
        }
    }
    return pages;
}

double MedianSeconds(const std::vector<std::string>& files, int32_t repeats, int64_t expect) {
    std::vector<double> times;
    for (int32_t r = 0; r < repeats; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        if (ReadAll(files) != expect) {
            std::fprintf(stderr, "reading failed\n");
            std::exit(1);
        }
        times.push_back(Seconds(t0));
    }
    return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t pages = argc > 1 ? std::max(16, std::atoi(argv[1])) : 4000;
    const int32_t repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "quillet-tiff-pages-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const CRasterImage page = SmallPage();
    std::printf("page %dx%d 1 bit, %d pages, median of %d runs\n", page.width, page.height, pages, repeats);

    for (const int32_t n : {pages / 16, pages / 4, pages}) {
        const std::string multi = (dir / ("multi-" + std::to_string(n) + ".tif")).string();
        if (!WriteMultiPage(multi, page, n)) return 1;
        const double s = MedianSeconds({multi}, repeats, n);
        std::printf("one TIFF of %5d pages: %.3f s, %.3f ms a page\n", n, s, 1000.0 * s / n);
    }
    std::vector<std::string> singles;
    for (int32_t i = 0; i < pages; ++i) {
        singles.push_back((dir / ("single-" + std::to_string(i) + ".tif")).string());
        if (!WriteMultiPage(singles.back(), page, 1)) return 1;
    }
    const double many = MedianSeconds(singles, repeats, pages);
    const double one = MedianSeconds({(dir / ("multi-" + std::to_string(pages) + ".tif")).string()}, repeats, pages);
    std::printf("%d one-page TIFFs: %.3f s; one TIFF of %d pages: %.3f s; ratio %.2f\n", pages, many, pages, one,
                one / many);
    if (argc <= 3) fs::remove_all(dir);
    return 0;
}
