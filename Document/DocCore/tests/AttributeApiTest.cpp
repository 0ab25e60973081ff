#include "DocCoreTestSupport.h"
TEST_F(DocCoreTest, Placeholder) { DocCoreHandle d = nullptr; ASSERT_EQ(V_DC_CreateDocument(&d), 1); V_DC_DestroyDocument(d); }
