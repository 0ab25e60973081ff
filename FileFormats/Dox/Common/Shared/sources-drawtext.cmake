# Drawing tables of rows and cells, fonts and text runs of the Office renderers.
target_sources(vk_dox_shared PRIVATE GraphicsTable.cpp DrawFont.cpp DrawTextRuns.cpp)
