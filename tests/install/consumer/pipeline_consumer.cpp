// A C++ host of the installed page pipeline: a ruled 8-bit page through one
// pipeline call, checked for its lines, the erasure and the cleaned page.
#include <cstdio>

#include <quillet/pipeline.hpp>

int main() {
    quillet::PageImage page;
    if (!page.Allocate(1000, 800, 8, 300)) return 1;
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x) {
            const bool row = y >= 100 && y <= 702 && (y - 100) % 200 < 3 && x >= 100 && x <= 902;
            const bool column = x >= 100 && x <= 902 && (x - 100) % 400 < 3 && y >= 100 && y <= 702;
            page.Row(y)[x] = row || column ? 20 : 235;
        }
    const quillet::PageResult r = quillet::ProcessPage(page, quillet::PipelineOptions{});
    if (r.status != quillet::Status::kOk || r.horizontal.size() != 4 || r.vertical.size() != 3 ||
        r.erased != 7 || r.cleaned.bitsPerPixel != 1 || r.cleaned.width != page.width) {
        std::fprintf(stderr, "pipeline consumer: %s (%s), %zu horizontal, %zu vertical, %d erased\n",
                     quillet::StatusName(r.status), r.reason.c_str(), r.horizontal.size(), r.vertical.size(),
                     r.erased);
        return 1;
    }
    std::printf("pipeline consumer: %zu + %zu lines erased\n", r.horizontal.size(), r.vertical.size());
    return 0;
}
