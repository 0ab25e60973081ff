# The document builder against the real document core.
vk_add_test(dox_shared_doc_builder SOURCES DocBuilderTest.cpp LIBS vk_dox_shared vkdoccore
  ENV VK_PYTHON=/usr/bin/python3 VK_FIXTURE_SCRIPTS=${CMAKE_SOURCE_DIR}/scripts/fixtures)
