# Shape tests and outline measurements of the character classifier.
target_sources(vkocrengine PRIVATE
  wordrec/shape_frame.cpp
  wordrec/crossing_run_tests.cpp
  wordrec/hole_band_tests.cpp
  wordrec/open_diagonal_tests.cpp
  wordrec/seven_tests.cpp
  wordrec/two_z_tests.cpp
  wordrec/zone_raster.cpp
  wordrec/side_profile.cpp
)
