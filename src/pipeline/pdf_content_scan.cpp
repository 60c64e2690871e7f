// A parser callback keeps the operands of the current operator and a stack of
// graphics states (transformation and text rendering mode).
#include "pipeline/pdf_content_scan.h"

#include <set>
#include <stdexcept>
#include <vector>

#include "pipeline/pdf_bounded_stream.h"

namespace quillet {
namespace {

using Matrix = std::array<double, 6>;

// Content streams longer than this once decoded are refused before parsing.
constexpr size_t kMaxContentBytes = size_t{64} << 20;

// m x c in PDF's row-vector convention: the new transformation of `cm m` over c.
Matrix Multiply(const Matrix& m, const Matrix& c) {
    return {m[0] * c[0] + m[1] * c[2],        m[0] * c[1] + m[1] * c[3],
            m[2] * c[0] + m[3] * c[2],        m[2] * c[1] + m[3] * c[3],
            m[4] * c[0] + m[5] * c[2] + c[4], m[4] * c[1] + m[5] * c[3] + c[5]};
}

struct GraphicsState {
    Matrix ctm{1, 0, 0, 1, 0, 0};
    int32_t textMode = 0;
};

class ContentScanner : public QPDFObjectHandle::ParserCallbacks {
public:
    ContentScanner(QPDFObjectHandle xobjects, PdfPageContent& out) : xobjects(std::move(xobjects)), out(out) {}

    void handleObject(QPDFObjectHandle obj) override {
        if (!obj.isOperator()) {
            if (obj.isInlineImage()) ++out.paints;
            operands.push_back(obj);
            return;
        }
        Operate(obj.getOperatorValue());
        operands.clear();
    }
    void handleEOF() override {}

private:
    void Operate(const std::string& op) {
        static const std::set<std::string> kPathPaint = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "sh"};
        static const std::set<std::string> kTextShow = {"Tj", "TJ", "'", "\""};
        if (op == "q") {
            stack.push_back(state);
        } else if (op == "Q") {
            if (!stack.empty()) {
                state = stack.back();
                stack.pop_back();
            }
        } else if (op == "cm") {
            Matrix m{};
            if (!Numbers(m.data(), 6)) return;
            state.ctm = Multiply(m, state.ctm);
        } else if (op == "Tr") {
            double mode = 0;
            if (Numbers(&mode, 1)) state.textMode = static_cast<int32_t>(mode);
        } else if (kPathPaint.count(op) != 0) {
            ++out.paints;
        } else if (kTextShow.count(op) != 0) {
            if (state.textMode != 3 && state.textMode != 7) ++out.paints;
        } else if (op == "Do") {
            Draw();
        }
    }

    // The last n operands as numbers; false when there are fewer or others.
    bool Numbers(double* values, size_t n) {
        if (operands.size() < n) return false;
        for (size_t i = 0; i < n; ++i) {
            QPDFObjectHandle& o = operands[operands.size() - n + i];
            if (!o.isNumber()) return false;
            values[i] = o.getNumericValue();
        }
        return true;
    }

    void Draw() {
        ++out.paints;
        if (operands.empty() || !operands.back().isName() || !xobjects.isDictionary()) return;
        const std::string name = operands.back().getName();
        QPDFObjectHandle x = xobjects.getKey(name);
        if (!x.isStream() || !x.getDict().getKey("/Subtype").isNameAndEquals("/Image")) return;
        ++out.images;
        out.imageName = name;
        out.placement = state.ctm;
    }

    QPDFObjectHandle xobjects;
    PdfPageContent& out;
    std::vector<QPDFObjectHandle> operands;
    GraphicsState state;
    std::vector<GraphicsState> stack;
};

}  // namespace

PdfPageContent ScanPageContent(QPDFPageObjectHelper& page) {
    PdfPageContent out;
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
    ContentScanner scanner(xobjects, out);
    if (page.getObjectHandle().getKey("/Contents").isNull()) return out;
    std::vector<uint8_t> probe;
    for (QPDFObjectHandle& stream : page.getPageContents())
        if (ReadStreamBounded(stream, kMaxContentBytes, probe) == BoundedRead::kCut)
            throw std::length_error("content stream above 64 MiB");
    page.parseContents(&scanner);
    return out;
}

}  // namespace quillet
