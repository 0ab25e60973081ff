# Page orientation and whole-page text ordering on a speckled page.
find_package(OpenCV REQUIRED COMPONENTS core imgproc)
vk_add_bench(bench_engine_text_order SOURCES TextOrderBench.cpp LIBS vkocrengine ${OpenCV_LIBS})
target_include_directories(bench_engine_text_order SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
