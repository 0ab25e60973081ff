# The classifier's shape tests on glyphs of Debian fonts: acceptance of
# their characters and look-alikes, and their cost against integer feature
# extraction of the same blobs.
vk_add_bench(bench_engine_shapes SOURCES ShapeTestsBench.cpp LIBS vkocrengine vkinttemp_writer)
target_include_directories(bench_engine_shapes PRIVATE ${CMAKE_SOURCE_DIR}/OCR/PreProcLib/SDK/tests ${CMAKE_SOURCE_DIR}/bench
                                                ${CMAKE_SOURCE_DIR}/tools/langdata)
target_compile_definitions(bench_engine_shapes PRIVATE ENGINE_TEST_DIR="${CMAKE_SOURCE_DIR}/OCR/PreProcLib/SDK/tests")
