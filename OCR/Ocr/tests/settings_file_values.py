"""Prints every setting of an OCR settings file as name<TAB>value, then the
enabled languages, read with ElementTree (the file's own encoding)."""
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "vorksuite_ocr_settings", root.tag
for value in root.findall("settings/values/value"):
    assert len(value.attrib) == 1, value.attrib
    for name, text in value.attrib.items():
        print(f"{name}\t{text}")
languages = root.find("languages/values/value")
print("languages\t" + ("" if languages is None else languages.get("enabled_languages", "")))
