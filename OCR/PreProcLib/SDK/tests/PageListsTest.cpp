/*
 * Exercises the per-page blob counters and the clearing of the blob and outline lists held by an
 * instance. The counters are plain stored values that clearing does not touch, whereas the lists
 * own their elements and release them when cleared. Clearing may be repeated, and a null instance
 * is accepted by the calls tested here.
 */
#include <gtest/gtest.h>

#include "Engine/sdk_instance.h"
#include "ccmain/page_lists.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/chain_outline.h"

namespace {

// Two levels of nesting make the clearing go down through the blob's outline to its child.
C_BLOB* BlobWithNestedOutline() {
  C_BLOB* blob = new C_BLOB;
  CHAIN_OUTLINE* outer = new CHAIN_OUTLINE;
  outer->children.append_element(new CHAIN_OUTLINE);
  blob->outlines.append_element(outer);
  return blob;
}

TEST(PageLists, CountersAreReadAsTheyStand) {
  sdk_engine engine;
  sdk_instance instance;
  ASSERT_EQ(1, instance.init(&engine));
  instance.blob_count_total = 120;
  instance.blob_count_excluded = 7;
  EXPECT_EQ(120, get_blob_counter(&instance));
  EXPECT_EQ(7, get_set_aside_blob_counter(&instance));
  clear_page_lists(&instance);  // clearing leaves the counters alone
  EXPECT_EQ(120, get_blob_counter(&instance));
  EXPECT_EQ(7, get_set_aside_blob_counter(&instance));
  EXPECT_EQ(0, get_blob_counter(nullptr));
  EXPECT_EQ(0, get_set_aside_blob_counter(nullptr));
}

// The sanitiser's leak check shows every blob, outline and child freed.
TEST(PageLists, ClearingFreesEveryListAndCanBeRepeated) {
  sdk_engine engine;
  sdk_instance instance;
  ASSERT_EQ(1, instance.init(&engine));
  clear_page_lists(&instance);  // already empty
  instance.small_blobs.append_element(BlobWithNestedOutline());
  instance.rejected_blobs.append_element(BlobWithNestedOutline());
  // A second blob on the same list shows that clearing goes past the first element.
  instance.rejected_blobs.append_element(BlobWithNestedOutline());
  instance.line_blobs.append_element(BlobWithNestedOutline());
  // This list holds outlines directly, with no blob around them, and of the wide type.
  WIDE_CHAIN_OUTLINE* outline = new WIDE_CHAIN_OUTLINE;
  outline->children.append_element(new WIDE_CHAIN_OUTLINE);
  instance.long_outlines.append_element(outline);
  clear_page_lists(&instance);
  EXPECT_TRUE(instance.small_blobs.is_empty());
  EXPECT_TRUE(instance.rejected_blobs.is_empty());
  EXPECT_TRUE(instance.line_blobs.is_empty());
  EXPECT_TRUE(instance.long_outlines.is_empty());
  clear_page_lists(&instance);
  clear_page_lists(nullptr);
}

}  // namespace
