# Page segmentation in mode 0 against OpenCV's findContours, and the pool
# form of the threaded layout pass against its in-line form.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
find_program(VK_SEGMENTATION_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
vk_add_bench(bench_engine_segmentation SOURCES SegmentationBench.cpp LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(bench_engine_segmentation SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(bench_engine_segmentation PRIVATE VK_PYTHON="${VK_SEGMENTATION_PYTHON}"
  VK_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
