// Run-time class records of the extractor and the run tree.
#include <gtest/gtest.h>

#include "dirline/conn_tree.h"
#include "dirline/dir_line.h"

namespace {

// Each record is checked by address, not just by name: an object made by the factory must return
// the very record it was made through, so a factory wired to another class fails even when the
// strings agree.
TEST(ClassRecord, NamesSizesSchemaAndFactory) {
    struct Case {
        const ClassRecord* record;
        const char* name;
        int32_t size;
    } cases[] = {{&CDirLine::classRecord, "CDirLine", static_cast<int32_t>(sizeof(CDirLine))},
                 {&CConnTree::classRecord, "CConnTree", static_cast<int32_t>(sizeof(CConnTree))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.record->className, c.name);
        EXPECT_EQ(c.record->objectSize, c.size);
        EXPECT_EQ(c.record->schema, 0u);
        // A null factory or object ends the test here, since the lines after it call through both.
        ASSERT_NE(c.record->factory, nullptr);
        const std::unique_ptr<CObjectBase> made = c.record->factory();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassRecord(), c.record);
        EXPECT_TRUE(made->IsKindOf(&CObjectBase::classRecord));
    }
}

TEST(ClassRecord, DefaultConstructedObjectsAreEmpty) {
    const std::unique_ptr<CObjectBase> made = CDirLine::classRecord.factory();
    const auto& x = static_cast<const CDirLine&>(*made);
    EXPECT_EQ(x.lineCount, 0);
    EXPECT_EQ(x.stripCount, 1);
    EXPECT_EQ(x.paramsSet, 0);
    EXPECT_EQ(x.params.maxGap, 15);
    const CConnTree tree;
    EXPECT_EQ(tree.direction, -1);
    EXPECT_EQ(tree.nextFree, -1);
    // This start value lies above the line numbers in use, and FirstRunLine still returns it while
    // no scan line holds a run.
    EXPECT_EQ(tree.firstRunLine, 0x1FFFFFFF);
}

}  // namespace
