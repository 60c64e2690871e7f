// Both sides are brought to 150 dpi before key points are found (the page by its
// known resolution), as such tools work on reduced pages; the homography is
// given back in full pixels.
#include "orb_peer.h"

#include <chrono>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

namespace identify {

namespace {

constexpr int kFeatures = 3000;
constexpr double kWorkDpi = 150.0;
constexpr float kRatio = 0.75f;  // Lowe's ratio test
constexpr double kRansacPixels = 4.0;  // at the working resolution

struct Features {
    std::vector<cv::KeyPoint> points;
    cv::Mat descriptors;
};

cv::Mat Reduced(const quillet::PageImage& p, double& factor) {
    cv::Mat full(p.height, p.width, CV_8UC1, const_cast<uint8_t*>(p.pixels.data()), static_cast<size_t>(p.stride));
    factor = kWorkDpi / static_cast<double>(p.dpi > 0 ? p.dpi : 300);
    cv::Mat small;
    cv::resize(full, small, cv::Size(), factor, factor, cv::INTER_AREA);
    return small;
}

}  // namespace

struct COrbPeer::Impl {
    cv::Ptr<cv::ORB> orb = cv::ORB::create(kFeatures);
    std::vector<int32_t> ids;
    std::vector<Features> templates;
    Features Detect(const cv::Mat& m) const {
        Features f;
        orb->detectAndCompute(m, cv::noArray(), f.points, f.descriptors);
        return f;
    }
};

COrbPeer::COrbPeer() : impl(std::make_unique<Impl>()) {}
COrbPeer::~COrbPeer() = default;
int32_t COrbPeer::Count() const { return static_cast<int32_t>(impl->ids.size()); }

void COrbPeer::AddTemplate(int32_t id, const quillet::PageImage& blank) {
    double factor = 1.0;
    impl->ids.push_back(id);
    impl->templates.push_back(impl->Detect(Reduced(blank, factor)));
}

PeerResult COrbPeer::Identify(const quillet::PageImage& page) const {
    const auto start = std::chrono::steady_clock::now();
    PeerResult best;
    double factor = 1.0;
    const Features f = impl->Detect(Reduced(page, factor));
    best.detectMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cv::BFMatcher matcher(cv::NORM_HAMMING);
    const double templateFactor = kWorkDpi / 300.0;
    for (size_t t = 0; t < impl->templates.size(); ++t) {
        const Features& tf = impl->templates[t];
        if (f.descriptors.empty() || tf.descriptors.empty()) continue;
        std::vector<std::vector<cv::DMatch>> knn;
        matcher.knnMatch(f.descriptors, tf.descriptors, knn, 2);
        std::vector<cv::Point2f> from, to;
        for (const auto& m : knn) {
            if (m.size() == 2 && m[0].distance < kRatio * m[1].distance) {
                from.push_back(f.points[static_cast<size_t>(m[0].queryIdx)].pt);
                to.push_back(tf.points[static_cast<size_t>(m[0].trainIdx)].pt);
            }
        }
        if (from.size() < 8) continue;
        std::vector<unsigned char> mask;
        const cv::Mat h = cv::findHomography(from, to, cv::RANSAC, kRansacPixels, mask);
        if (h.empty()) continue;
        const int32_t inliers = cv::countNonZero(mask);
        if (inliers <= best.inliers) continue;
        best.inliers = inliers;
        best.id = impl->ids[t];
        best.found = true;
        // Full pixels: template = S_t^-1 H S_p page.
        const cv::Mat sp = (cv::Mat_<double>(3, 3) << factor, 0, 0, 0, factor, 0, 0, 0, 1);
        const cv::Mat st = (cv::Mat_<double>(3, 3) << 1 / templateFactor, 0, 0, 0, 1 / templateFactor, 0, 0, 0, 1);
        const cv::Mat full = st * h * sp;
        for (int k = 0; k < 9; ++k) best.h[k] = full.at<double>(k / 3, k % 3);
    }
    best.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return best;
}

void PeerApply(const PeerResult& r, double x, double y, double& outX, double& outY) {
    const double w = r.h[6] * x + r.h[7] * y + r.h[8];
    outX = (r.h[0] * x + r.h[1] * y + r.h[2]) / w;
    outY = (r.h[3] * x + r.h[4] * y + r.h[5]) / w;
}

}  // namespace identify
