# DrawingML graphics of word-processing drawings (colours, fills, shapes,
# groups, pictures, text boxes) drawn through the drawing engine, and the
# styled border sides of the word-processing plug-ins.
target_sources(vk_dox_shared PRIVATE
  DrawingPercentage.cpp
  OfficeDrawingMLColor.cpp
  OfficeDrawingMLFill.cpp
  OfficeDrawingMLShape.cpp
  OfficeDrawingMLRender.cpp
  OfficeDrawingMLPicture.cpp
  OfficeDrawingMLPath.cpp
  DrawBorderSide.cpp)
