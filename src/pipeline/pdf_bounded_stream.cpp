// The buffer is a qpdf pipeline at the end of the decoding chain; passing the
// bound throws from inside qpdf, which unwinds its filters. qpdf may catch that
// itself and report a failed decode, so the buffer also remembers that it was cut.
#include "pipeline/pdf_bounded_stream.h"

#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <exception>

namespace quillet {
namespace {

struct PastTheBound : std::exception {};

class BoundedBuffer : public Pipeline {
public:
    BoundedBuffer(std::vector<uint8_t>& out, size_t limit) : Pipeline("bounded", nullptr), out(out), limit(limit) {}
    void write(unsigned char const* data, size_t len) override {
        const size_t room = limit - out.size();
        out.insert(out.end(), data, data + std::min(len, room));
        if (len > room) {
            cut = true;
            throw PastTheBound();
        }
    }
    void finish() override {}

    bool cut = false;

private:
    std::vector<uint8_t>& out;
    size_t limit;
};

}  // namespace

BoundedRead ReadStreamBounded(QPDFObjectHandle stream, size_t limit, std::vector<uint8_t>& out) {
    out.clear();
    BoundedBuffer sink(out, limit);
    bool filtered = false;
    bool ok = false;
    try {
        ok = stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_generalized, true, false);
    } catch (const PastTheBound&) {
    }
    if (sink.cut) return BoundedRead::kCut;
    return ok && filtered ? BoundedRead::kDone : BoundedRead::kFailed;
}

}  // namespace quillet
