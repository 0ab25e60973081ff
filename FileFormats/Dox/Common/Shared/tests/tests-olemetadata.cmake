# The summary reader over fixtures/props.doc (make_ole_props_fixture.py),
# against python3-olefile's reading kept in props.doc.tsv.
vk_add_test(dox_shared_ole_metadata SOURCES OleMetaDataTest.cpp LIBS cfb_test_support)
