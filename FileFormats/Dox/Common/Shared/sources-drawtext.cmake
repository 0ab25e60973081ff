# Drawing tables of rows and cells, fonts, face availability and text runs of the Office renderers.
target_sources(vk_dox_shared PRIVATE GraphicsTable.cpp DrawFont.cpp DrawTextRuns.cpp FontAvailability.cpp
  OfficeFontFallback.cpp)
