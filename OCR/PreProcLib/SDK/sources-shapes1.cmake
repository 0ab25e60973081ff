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
  wordrec/hole_pair_tests.cpp
  wordrec/ring_tests.cpp
  wordrec/bowl_stem_tests.cpp
  wordrec/open_bowl_tests.cpp
  wordrec/stem_measures.cpp
  wordrec/t_tests.cpp
  wordrec/one_l_tests.cpp
  wordrec/dot_stem_tests.cpp
)
