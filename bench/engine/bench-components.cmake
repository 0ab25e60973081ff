# Component finding against OpenCV's findContours on an A4 page drawn by the
# OCR test-page tool; only this benchmark links OpenCV.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
find_program(VK_COMPONENTS_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
vk_add_bench(bench_engine_components SOURCES ComponentsBench.cpp LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(bench_engine_components SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(bench_engine_components PRIVATE VK_PYTHON="${VK_COMPONENTS_PYTHON}"
  VK_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
