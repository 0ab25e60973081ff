# The general seam search on touching glyph pairs of OCR test pages: where
# its seams fall, whether both pieces then read right, and its time over the
# blobs of a page of touching text beside ocrad reading that page.
vk_add_bench(bench_engine_seams SOURCES SeamSearchBench.cpp LIBS vkocrengine)
target_include_directories(bench_engine_seams PRIVATE ${CMAKE_SOURCE_DIR}/OCR/PreProcLib/SDK/tests ${CMAKE_SOURCE_DIR}/bench
                                                 ${CMAKE_SOURCE_DIR}/tools/langdata)
target_compile_definitions(bench_engine_seams PRIVATE VK_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
