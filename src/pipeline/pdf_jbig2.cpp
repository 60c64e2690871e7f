// The decoder allocates through a counting allocator: every block carries its size
// in front, and an allocation that would pass the bound fails (jbig2dec then
// reports a fatal error, which becomes the reason).
#include "pipeline/pdf_jbig2.h"

extern "C" {
#include <jbig2.h>
}

#include <cstdlib>
#include <cstring>

namespace quillet {
namespace {

// Room for the decoder's own tables beyond the page it decodes.
constexpr size_t kJbig2Slack = size_t{64} << 20;
// Block header: the block's size, kept at an alignment that suits any type.
constexpr size_t kHeader = 16;

struct BoundedAllocator {
    Jbig2Allocator base;  // first, so that the decoder's pointer is this struct's
    size_t used = 0;
    size_t limit = 0;
};

size_t& SizeOf(void* block) { return *static_cast<size_t*>(block); }

void* Allocate(Jbig2Allocator* a, size_t size) {
    auto* b = reinterpret_cast<BoundedAllocator*>(a);
    if (size > b->limit - b->used || size > b->limit) return nullptr;
    void* block = std::malloc(size + kHeader);
    if (!block) return nullptr;
    SizeOf(block) = size;
    b->used += size;
    return static_cast<uint8_t*>(block) + kHeader;
}

void Free(Jbig2Allocator* a, void* p) {
    if (!p) return;
    auto* b = reinterpret_cast<BoundedAllocator*>(a);
    void* block = static_cast<uint8_t*>(p) - kHeader;
    b->used -= SizeOf(block);
    std::free(block);
}

void* Reallocate(Jbig2Allocator* a, void* p, size_t size) {
    if (!p) return Allocate(a, size);
    auto* b = reinterpret_cast<BoundedAllocator*>(a);
    void* block = static_cast<uint8_t*>(p) - kHeader;
    const size_t old = SizeOf(block);
    if (size > old && size - old > b->limit - b->used) return nullptr;
    void* moved = std::realloc(block, size + kHeader);
    if (!moved) return nullptr;
    b->used = b->used - old + size;
    SizeOf(moved) = size;
    return static_cast<uint8_t*>(moved) + kHeader;
}

// Keeps the first fatal message as the reason.
void KeepFatal(void* data, const char* msg, Jbig2Severity severity, uint32_t) {
    auto* reason = static_cast<std::string*>(data);
    if (severity == JBIG2_SEVERITY_FATAL && reason->empty() && msg) *reason = msg;
}

}  // namespace

bool DecodeJbig2(const uint8_t* data, size_t size, const uint8_t* globals, size_t globalsSize, int32_t width,
                 int32_t height, PageImage& page, std::string& reason) {
    BoundedAllocator alloc;
    alloc.base = Jbig2Allocator{Allocate, Free, Reallocate};
    alloc.limit = static_cast<size_t>(width) * static_cast<size_t>(height) / 8 * 4 + kJbig2Slack;
    std::string fatal;
    Jbig2GlobalCtx* global = nullptr;
    if (globalsSize > 0) {
        Jbig2Ctx* g = jbig2_ctx_new(&alloc.base, JBIG2_OPTIONS_EMBEDDED, nullptr, KeepFatal, &fatal);
        if (!g) {
            reason = "not enough memory for the JBIG2 decoder";
            return false;
        }
        jbig2_data_in(g, globals, globalsSize);
        global = jbig2_make_global_ctx(g);
    }
    Jbig2Ctx* ctx = jbig2_ctx_new(&alloc.base, JBIG2_OPTIONS_EMBEDDED, global, KeepFatal, &fatal);
    bool ok = false;
    if (ctx) {
        Jbig2Image* image = nullptr;
        if (jbig2_data_in(ctx, data, size) >= 0 && jbig2_complete_page(ctx) >= 0) image = jbig2_page_out(ctx);
        if (!image) {
            reason = "damaged page image: the JBIG2 data does not decode";
        } else if (image->width != static_cast<uint32_t>(width) || image->height != static_cast<uint32_t>(height)) {
            reason = "damaged page image: its JBIG2 page size does not match the image's";
        } else if (!page.Allocate(width, height, 1, 0)) {
            reason = "not enough memory for the page";
        } else {
            const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(page.Row(y), image->data + static_cast<size_t>(y) * image->stride, rowBytes);
            ok = true;
        }
        if (image) jbig2_release_page(ctx, image);
        jbig2_ctx_free(ctx);
    } else {
        reason = "not enough memory for the JBIG2 decoder";
    }
    if (global) jbig2_global_ctx_free(global);
    if (!ok && !fatal.empty()) reason += " (" + fatal + ")";
    return ok;
}

}  // namespace quillet
