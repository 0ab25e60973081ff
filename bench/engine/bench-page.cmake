vk_add_bench(bench_engine_page SOURCES PageStoreBench.cpp LIBS vkocrengine)
