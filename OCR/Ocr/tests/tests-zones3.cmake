# The zone pipeline over the real engine on drawn pages.
list(APPEND VK_OCR_EXTRA_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/ZoneRealEngineTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureBesideRowsPageChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TallBlockBesideTextPageChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SolidPicturePageChecks.cpp)
