// The peer the bench measures against: feature-point registration as open form
// tools do it, with OpenCV: ORB key points of each blank template, matched to the
// page's by Hamming distance with a ratio test, a homography fitted by RANSAC;
// the template with the most inliers is the page's form.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "quillet/pipeline.hpp"

namespace identify {

struct PeerResult {
    int32_t id = -1;
    int32_t inliers = 0;   // of the best template
    bool found = false;    // a homography was fitted for it
    double h[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // page (its own pixels) -> template (300 dpi), row-major
    double ms = 0.0;        // in all
    double detectMs = 0.0;  // of that, the page's key points (the rest grows with the store)
};

class COrbPeer {
public:
    COrbPeer();
    ~COrbPeer();
    // A template from its blank page at 300 dpi.
    void AddTemplate(int32_t id, const quillet::PageImage& blank);
    // Identifies an 8-bit page of resolution page.dpi among the templates.
    PeerResult Identify(const quillet::PageImage& page) const;
    int32_t Count() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Carries (x, y) by the homography of `r`.
void PeerApply(const PeerResult& r, double x, double y, double& outX, double& outY);

}  // namespace identify
