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
# runs it beside ocrad and gocr).
find_package(OpenCV QUIET COMPONENTS core imgcodecs)
if(OpenCV_FOUND)
  add_executable(vkocrharness tools/engine_harness.cpp)
  target_link_libraries(vkocrharness PRIVATE vkocrengine ${OpenCV_LIBS})
  target_include_directories(vkocrharness SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
endif()
