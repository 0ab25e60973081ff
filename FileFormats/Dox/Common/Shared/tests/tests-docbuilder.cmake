# The document builder against the real document core.
vk_add_test(dox_shared_doc_builder SOURCES DocBuilderTest.cpp DocBuilderKeptPropsTest.cpp DocBuilderPreparedSetsTest.cpp LIBS vk_dox_shared vkdoccore
  ENV VK_PYTHON=/usr/bin/python3 VK_FIXTURE_SCRIPTS=${CMAKE_SOURCE_DIR}/scripts/fixtures)
# Its JSON through the document writer's DOCX builder, read by python-docx.
vk_add_test(dox_shared_doc_builder_docx SOURCES DocBuilderDocxTest.cpp LIBS vk_dox_shared vkdoccore vkdocwrt
  ENV VK_PYTHON=/usr/bin/python3)
