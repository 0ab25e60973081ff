# Page loops: the serial and threaded recognition of a page's words and the
# record of the steps they call.
target_sources(vkocrengine PRIVATE
  ccmain/page_loop.cpp
  ccmain/page_loop_steps.cpp
  ccmain/page_loop_threaded.cpp
  ccmain/recognition_steps.cpp
  api/baseapi_recognize.cpp
)

# vkocrharness: one page image through the engine API (the ocr bench group
# runs it beside ocrad and gocr, timing the whole process: it reads the page
# with libpng and libtiff alone).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(VK_HARNESS_IMAGES QUIET IMPORTED_TARGET libpng libtiff-4)
endif()
if(VK_HARNESS_IMAGES_FOUND)
  add_executable(vkocrharness tools/engine_harness.cpp)
  target_link_libraries(vkocrharness PRIVATE vkocrengine PkgConfig::VK_HARNESS_IMAGES)
endif()
