# The fixed-pitch decision and fixed-pitch word making on a monospace A4 page
# against ocrad's whole-page time on that page.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
find_program(VK_FIXED_PITCH_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
vk_add_bench(bench_engine_fixed_pitch SOURCES FixedPitchBench.cpp LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(bench_engine_fixed_pitch SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_compile_definitions(bench_engine_fixed_pitch PRIVATE VK_PYTHON="${VK_FIXED_PITCH_PYTHON}"
  VK_OCRTRUTH="${CMAKE_SOURCE_DIR}/tools/ocrtruth/truth.py")
