// An instance with a result buffer of its own, a small character set with
// case properties and its fixed-character ids, and helpers that build choice
// lists and the bytes a record is expected to hold.
#ifndef ENGINE_TEST_RESULT_BUFFER_SUPPORT_H
#define ENGINE_TEST_RESULT_BUFFER_SUPPORT_H

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccstruct/choices.h"
#include "ccutil/char_code_set.h"
#include "ccutil/result_buffer.h"
#include "ccutil/result_protocol.h"

struct ResultBufferFixtureData {
  sdk_engine engine;
  sdk_instance instance;
  CHAR_CODE_SET set;
  std::vector<uint8_t> buffer;

  explicit ResultBufferFixtureData(int32_t size = kResultBufferSize) : buffer(static_cast<size_t>(size), 0) {
    instance.init(&engine);
    resbuf_attach(&instance, buffer.data(), size);
    // Lower case, upper case, digits and a few others.
    const char* lower = "cmnopsuvwxyzlhe";
    const char* upper = "CMNOPSUVWXYZDQI";
    for (const char* p = lower; *p; ++p) add(std::string(1, *p), true, false, false);
    for (const char* p = upper; *p; ++p) add(std::string(1, *p), false, true, false);
    for (char d = '0'; d <= '9'; ++d) add(std::string(1, d), false, false, true);
    add("\xC2\xB0", false, false, false);            // degree sign
    add("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", false, false, false);  // six euro signs
    add("abcdefghijklmn\xE2\x82\xAC", false, false, false);  // 14 letters and a euro sign
    fill_char_id_table(&set, &instance.char_ids);
    instance.current_char_set = &set;
  }

  int id(const std::string& text) const { return set.unichar_to_id(text.c_str()); }

  void add(const std::string& text, bool is_lower, bool is_upper, bool is_digit) {
    set.unichar_insert(text.c_str());
    CHAR_CODE_SLOT& slot = set.slots[set.unichar_to_id(text.c_str())];
    slot.is_alpha = is_lower || is_upper;
    slot.is_lower = is_lower;
    slot.is_upper = is_upper;
    slot.is_digit = is_digit;
  }

  // A list of (text, certainty) best first; ratings follow the order.
  std::unique_ptr<BLOB_CHOICE_LIST> choices(const std::vector<std::pair<std::string, float>>& items) const {
    std::unique_ptr<BLOB_CHOICE_LIST> list(new BLOB_CHOICE_LIST());
    float rating = 1.0f;
    for (const auto& item : items) {
      list->append_element(new BLOB_CHOICE(id(item.first), 0, 0, 0, 0, rating, item.second, 0));
      rating += 1.0f;
    }
    return list;
  }

  std::vector<std::string> list_texts(const BLOB_CHOICE_LIST& list) const {
    std::vector<std::string> texts;
    const BLOB_CHOICE* first = list.first_choice();
    if (!first) return texts;
    const BLOB_CHOICE* c = first;
    do {
      texts.push_back(set.id_to_unichar(c->unichar_id));
      c = static_cast<const BLOB_CHOICE*>(c->next);
    } while (c != first);
    return texts;
  }

  OCR_RESULT_HEADER* header() { return resbuf_header(&instance); }
  OCR_CHAR_RECORD* record(int i) { return resbuf_record(&instance, i); }
  const uint8_t* record_bytes(int i) { return buffer.data() + kResultHeaderSize + kResultRecordSize * i; }
};

// The bytes of a record written at fixed offsets, for byte-exact checks.
struct RecordBytes {
  uint8_t bytes[kResultRecordSize] = {};
  template <typename T>
  RecordBytes& put(int offset, T value) {
    memcpy(bytes + offset, &value, sizeof value);
    return *this;
  }
  RecordBytes& text(int offset, const char* text) {
    memcpy(bytes + offset, text, strlen(text));
    return *this;
  }
};

#endif
