# The engine library's tests: one program over its internal archive.
vk_add_test(pdfpsengine_engine_tests PER_FILE
  SOURCES EngineFrameTest.cpp EngineRenderTest.cpp EngineInfoTest.cpp PSEngineTest.cpp EngineFontsTest.cpp
          MemBufferTest.cpp EngineFixtures.cpp PdfFixtures.cpp
          AnnotReadersTest.cpp AnnotExtractionTest.cpp AnnotShapesTest.cpp
          AnnotSessionTest.cpp AnnotPdfmarkTest.cpp
          EngineObjectsTest.cpp EngineNavigationTest.cpp ObjectFixtures.cpp
          EngineWritersTest.cpp
          EngineSignaturesTest.cpp BoundedInflateTest.cpp EngineBoundsTest.cpp
  LIBS vkpdfpsengine_internal
  ENV "VK_PDF_ENGINE_FIXTURE_SCRIPT=${CMAKE_SOURCE_DIR}/scripts/fixtures/make_pdfengine_fixtures.py;VK_PDF_ENGINE_FIXTURE_DIR=${CMAKE_CURRENT_BINARY_DIR}/engine-fixtures;VK_PDF_ENGINE_BOXES_SCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/read_page_boxes.py;VK_PDF_OBJECT_FIXTURE_SCRIPT=${CMAKE_SOURCE_DIR}/scripts/fixtures/make_pdfobj_fixtures.py;VK_PDF_OBJECT_FIXTURE_DIR=${CMAKE_CURRENT_BINARY_DIR}/object-fixtures;VK_PDF_OBJECT_JUDGE=${CMAKE_CURRENT_SOURCE_DIR}/judge_objects.py;VK_PDF_SVG_CHECK_SCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/check_svg.py;VK_PDF_JBIG2_TOOL=$<TARGET_FILE:pdf_jbig2_fixture>;VK_PDF_ANNOT_FIXTURE_SCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/make_annot_fixtures.py;VK_PDF_ANNOT_FIXTURE_DIR=${CMAKE_CURRENT_BINARY_DIR}/annot-fixtures;VK_PDF_FORMS_FIXTURE_SCRIPT=${CMAKE_SOURCE_DIR}/scripts/fixtures/make_pdfforms_fixtures.py;VK_PDF_FORMS_FIXTURE_DIR=${CMAKE_CURRENT_BINARY_DIR}/forms-fixtures;VK_PDF_SIGNING_FIXTURE_SCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/make_signing_fixtures.py;VK_PDF_SIGNING_FIXTURE_DIR=${CMAKE_CURRENT_BINARY_DIR}/signing-fixtures;VK_PDF_SIGNING_JUDGE=${CMAKE_CURRENT_SOURCE_DIR}/judge_signed.py;VK_PDF_SIGNING_LINKS=${CMAKE_CURRENT_SOURCE_DIR}/read_uri_links.py;VK_PDF_SIGNING_FITZ=${CMAKE_CURRENT_SOURCE_DIR}/read_fitz_links.py;VK_PDF_XMP_JUDGE=${CMAKE_CURRENT_SOURCE_DIR}/judge_xmp.py")
get_target_property(vk_pdfps_engine_test_exe pdfpsengine_engine_tests VK_TEST_EXECUTABLE)
add_dependencies(${vk_pdfps_engine_test_exe} pdf_jbig2_fixture)
