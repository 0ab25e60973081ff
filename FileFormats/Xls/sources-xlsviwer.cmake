# The cell painters of an XLS page.
target_sources(vfxls_core PRIVATE Common/XlsViwerUtil.cpp Common/XlsViwerFill.cpp Common/XlsViwerText.cpp
  Common/XlsViwerCells.cpp Common/XlsViwerTables.cpp
  Common/XlsViwerPage.cpp)
