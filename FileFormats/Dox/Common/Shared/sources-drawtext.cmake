# Drawing tables of rows and cells, fonts, face availability, pair kerning and text runs of the Office renderers.
target_sources(vk_dox_shared PRIVATE GraphicsTable.cpp DrawFont.cpp DrawTextRuns.cpp FontAvailability.cpp FontKerning.cpp
  OfficeFontFallback.cpp OfficeUtf8Text.cpp)
# The fallback test is its own object, so a plug-in that defines the test
# itself never drags this copy in through a batch's other symbols.
vk_unity_alone(vk_dox_shared FileFormats/Dox/Common/Shared/OfficeFontFallback.cpp)
