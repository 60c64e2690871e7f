// The detector derives from the object base without a class record of its own.
#include <gtest/gtest.h>

#include "detect/frame_detector.h"

namespace {

TEST(ClassRecord, TheDetectorHasNoRecordOfItsOwn) {
    const CFrameDetector detector;
    EXPECT_EQ(detector.GetClassRecord(), &CObjectBase::classRecord);
    EXPECT_FALSE(detector.IsKindOf(&CDirLine::classRecord));
    EXPECT_EQ(detector.horizontal.GetClassRecord(), &CDirLine::classRecord);
}

}  // namespace
