# The layout pass against OpenCV's findContours on an A4 page drawn by the
# OCR test-page tool.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
find_program(VK_LAYOUT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
vk_add_bench(bench_engine_layout SOURCES LayoutBench.cpp LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(bench_engine_layout SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(bench_engine_layout PRIVATE VK_PYTHON="${VK_LAYOUT_PYTHON}"
  VK_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
