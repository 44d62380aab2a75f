#pragma once

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

namespace vel {

// The second feature engine beside AKAZE: KAZE with 64-float descriptors, orientation computed.
cv::Ptr<cv::Feature2D> createSecondFeatureEngine();

// Corresponding points in two renderings of the same stretch of seam, one per lens: mutual best
// matches of AKAZE and then of the second engine, thinned by the dominant displacement direction
// and a RANSAC homography and confirmed by the correlation of 50 x 50 patches. Entry i of one
// output list belongs to entry i of the other. Logs nothing; one matcher per thread.
class SeamFeatureMatcher {
public:
    SeamFeatureMatcher();
    ~SeamFeatureMatcher();

    // Non-zero skips the direction passes and the homography.
    void setSkipGeometricFilters(int skip) { skipGeometricFilters_ = skip; }

    // Empties both lists, then matches the whole of both images (image 1's size); an error leaves
    // them empty.
    void match(const cv::Mat& image1, const cv::Mat& image2, std::vector<cv::Point2f>& points1,
               std::vector<cv::Point2f>& points2);
    // Matches region 1 of image 1 with region 2 of image 2 and appends the pairs (at least two)
    // in image coordinates. False when an error ended it before anything was appended.
    bool matchRegions(const cv::Mat& image1, const cv::Mat& image2, const cv::Rect& region1, const cv::Rect& region2,
                      std::vector<cv::Point2f>& points1, std::vector<cv::Point2f>& points2);

    // The filter steps, each keeping the order of the pairs it keeps.
    void crossCheckMatches(const cv::Mat& descriptors1, const cv::Mat& descriptors2,
                           const std::vector<cv::KeyPoint>& keypoints1, const std::vector<cv::KeyPoint>& keypoints2,
                           std::vector<cv::Point2f>& list1, std::vector<cv::Point2f>& list2);
    // Keeps the pairs whose displacement less `reference` points within 4 degrees of the most
    // common direction (whole degrees, the lower bin on a tie).
    static void filterByDirection(std::vector<cv::Point2f>& list1, std::vector<cv::Point2f>& list2,
                                  const cv::Point2f& reference);
    static void filterByDirections(std::vector<cv::Point2f>& list1, std::vector<cv::Point2f>& list2);
    // RANSAC inliers of a homography; fewer than 7 pairs leave nothing.
    static void filterByHomography(std::vector<cv::Point2f>& list1, std::vector<cv::Point2f>& list2);
    // Keeps the pairs whose 50 x 50 patches lie inside both images and correlate by 0.9 or more.
    static void verifyByTemplate(const cv::Mat& image1, const cv::Mat& image2, std::vector<cv::Point2f>& list1,
                                 std::vector<cv::Point2f>& list2);

private:
    void appendPass(const cv::Ptr<cv::Feature2D>& engine, const cv::Mat& image1, const cv::Mat& image2,
                    std::vector<cv::Point2f>& list1, std::vector<cv::Point2f>& list2);

    int skipGeometricFilters_ = 0;
    cv::Ptr<cv::Feature2D> akaze_;
    cv::Ptr<cv::Feature2D> second_;
    cv::Ptr<cv::DescriptorMatcher> matcher_;
};

}  // namespace vel
