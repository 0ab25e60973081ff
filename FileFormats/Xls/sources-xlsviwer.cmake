# The cell painters of an XLS page.
target_sources(vfxls_core PRIVATE Common/XlsViwerUtil.cpp Common/XlsViwerFill.cpp Common/XlsViwerText.cpp
  Common/XlsViwerCells.cpp Common/XlsViwerTables.cpp
  Common/XlsViwerPage.cpp)
# The shape style and the object pass of a page.
target_sources(vfxls_core PRIVATE Common/XlsViwerShapeStyle.cpp Common/XlsViwerDrawing.cpp)
