// The settings file: the enabled languages and every setting's text form.
#include <cstdio>

#include "OcrEngine.h"
#include "OcrLanguageManager.h"
#include "OcrMemory.h"
#include "OcrSettingManager.h"
#include "XmlHelper.h"

namespace vkocr {

namespace {
const char kRoot[] = "vorksuite_ocr_settings";
}

int32_t OcrSettingManager::SaveFile(const char* fileName, const OcrXmlWriteOptions* options) {
  // Options may be null; a record that is given must carry exactly the structure size compiled in
  // here.
  if (options && options->uStructSize != sizeof(OcrXmlWriteOptions)) return VK_ERR_RECORD_SIZE;
  if (!engine_ || !fileName) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  pugi::xml_document document;
  XmlHelper_AddDeclaration(document, options);
  pugi::xml_node root = document.append_child(kRoot);
  // Appending to a null node gives a null node again, so the single test below covers a failed
  // root and a failed languages element.
  pugi::xml_node languages = root ? root.append_child("languages") : pugi::xml_node();
  if (!languages) return VK_ERR_FILE_WRITE;
  status = engine_->GetLanguageManager()->WriteEnabledLanguages(languages);
  if (status != 1) return status;
  pugi::xml_node settings = root.append_child("settings");
  if (!settings) return VK_ERR_FILE_WRITE;
  pugi::xml_node values = settings.append_child("values");
  if (values) {
    int32_t count = 0;
    const char* const* names = GetSettingNames(&count);
    for (int32_t i = 0; names && i < count; ++i) {
      int32_t type = 0;
      if (GetSettingValueType(names[i], &type) != 1) break;
      if (type == OcrSettingValueType_CategoryStart || type == OcrSettingValueType_CategoryEnd) continue;
      char* text = nullptr;
      if (GetValue(names[i], &text) != 1) break;
      int32_t added = XmlHelper_AddTextElement(values, "value", names[i], text);
      // The text is released before the result of the append is tested, so leaving the loop on a
      // failure does not leak it.
      if (text) OCR_FREE(text);
      if (added != 1) break;
    }
  }
  return XmlHelper_SaveDocument(document, fileName, options);
}

int32_t OcrSettingManager::LoadFile(const char* fileName) {
  if (!engine_ || !fileName) return VK_ERR_INVALID_PARAMETER;
  int32_t status = engine_->CheckStarted();
  if (status != 1) return status;
  Internal::MyXmlReaderWriter reader;
  status = reader.OpenForRead(fileName);
  if (status != 1) return status;
  pugi::xml_document document;
  // load_buffer parses a private copy of the bytes, which is why the reader can be closed before
  // the tree is used.
  pugi::xml_parse_result parsed = document.load_buffer(reader.Buffer(), static_cast<size_t>(reader.Size()),
                                                       pugi::parse_default, pugi::encoding_auto);
  reader.Close();
  if (!parsed) return VK_ERR_FILE_OPEN;
  pugi::xml_node root = document.child(kRoot);
  // Text that does not parse gives VK_ERR_FILE_OPEN; well-formed XML with another root element
  // gives VK_ERR_FORMAT.
  if (!root) return VK_ERR_FORMAT;
  pugi::xml_node languages = root.child("languages");
  // A file without a languages element keeps the current languages and goes on to the settings.
  // When reading the languages fails, no setting has been touched yet.
  if (languages) {
    status = engine_->GetLanguageManager()->ReadEnabledLanguages(languages);
    if (status != 1) return status;
  }
  char query[64];
  // Gives "settings/values/value", a path relative to the root element, so equally named elements
  // elsewhere in the document are not selected.
  snprintf(query, sizeof(query), "%s/%s/%s", "settings", "values", "value");
  try {
    for (const pugi::xpath_node& selected : root.select_nodes(query)) {
      // The first attribute holds the whole setting: its name is the setting's name and its value
      // the setting's text. Names this engine does not support are skipped rather than refused. A
      // value that SetValue rejects ends the load, and the settings applied before it stay in
      // force.
      pugi::xml_attribute attribute = selected.node().first_attribute();
      if (!attribute || IsSettingNameSupported(attribute.name()) != 1) continue;
      status = SetValue(attribute.name(), attribute.value());
      if (status != 1) return status;
    }
  } catch (const std::bad_alloc&) {
    // The XPath query signals exhausted memory by throwing; it is turned into a status here like
    // the other failures.
    return VK_ERR_NO_MEMORY;
  }
  return 1;
}

}  // namespace vkocr
