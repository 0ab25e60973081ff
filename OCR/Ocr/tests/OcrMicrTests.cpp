// MICR lines split into their banking fields, and the page call that reads
// a recognised zone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OcrMicr.h"
#include "OcrPage.h"
#include "OcrTestPage.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace {

// A line written with stand-in letters: T transit, A amount, U on-us,
// D dash (E-13B symbols); '_' widens the gap before the next character.
// Characters are 10 x 20 pixels, 2 pixels apart.
std::vector<OcrCharacterRecord> Line(const std::string& text) {
  std::vector<OcrCharacterRecord> out;
  // Ordinary neighbours leave a gap of 2 pixels (10 wide, step 12). An underscore adds 40 to x and
  // makes no record, so the gap there is 42 pixels.
  int32_t x = 10;
  for (char ch : text) {
    if (ch == '_') {
      x += 40;
      continue;
    }
    OcrCharacterRecord c;
    memset(&c, 0, sizeof(c));
    c.uStructSize = sizeof(c);
    // Digits and the CMC-7 signs such as '/' or '^' keep their ASCII value as code. Lower case is
    // not mapped either, so ordinary words can go through Line too.
    c.Code = ch == 'T' ? 0x2446 : ch == 'A' ? 0x2447 : ch == 'U' ? 0x2448 : ch == 'D' ? 0x2449 : ch;
    c.Bounds = {x, 100, x + 10, 120};
    out.push_back(c);
    x += 12;
  }
  return out;
}

// Reads up to the terminating zero, so the field must be terminated. The narrowing cast loses
// nothing for the digits and dashes compared here.
std::string Text(const wchar_t* field) {
  std::string out;
  for (; *field; ++field) out += static_cast<char>(*field);
  return out;
}

// An expected value of {} means that all six fields are empty, which is how the rejected lines are
// written in the table.
struct Fields {
  std::string auxiliary, epc, routing, account, check, amount;
  bool operator==(const Fields& o) const {
    return auxiliary == o.auxiliary && epc == o.epc && routing == o.routing && account == o.account &&
           check == o.check && amount == o.amount;
  }
};

// Lives in the same namespace as Fields so that gtest finds it by argument-dependent lookup and
// prints the fields of a failed comparison instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << "aux=" << f.auxiliary << " epc=" << f.epc << " routing=" << f.routing << " account=" << f.account
            << " check=" << f.check << " amount=" << f.amount;
}

// A line that yields no fields still has to return 1, so the status is checked here for every
// case. EXPECT is used because ASSERT cannot appear in a function that returns a value.
Fields Parse(const std::string& line) {
  std::vector<OcrCharacterRecord> chars = Line(line);
  OcrMicrDataRecord record;
  memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  EXPECT_EQ(vkocr::Micr_ParseLine(chars.data(), static_cast<uint32_t>(chars.size()), &record), 1);
  // The parser may clear the record, but the size member has to survive it.
  EXPECT_EQ(record.uStructSize, sizeof(record));
  // Epc is a single character code, with 0 for none, and turns into a string of one or no
  // characters.
  Fields f{Text(record.AuxiliaryOnUs), record.Epc ? std::string(1, static_cast<char>(record.Epc)) : "",
           Text(record.Routing), Text(record.Account), Text(record.CheckNumber), Text(record.Amount)};
  return f;
}

TEST(MicrLine, FieldsOfE13BAndCmc7Lines) {
  const std::string forty(40, '7');
  struct Case {
    const char* label;
    std::string line;
    Fields expected;
  };
  // The same digits change meaning with the signs around them. In "T55U0123456789U" the closing
  // on-us sign makes the last group the account and leaves 55 as check number. In CMC-7 lines '/'
  // leads twelve digits to the account, but only five digits, "12345", to the check number.
  const Case cases[] = {
      {"routing, account, check number", "T123456789T0123456789U1234", {"", "", "123456789", "0123456789", "1234", ""}},
      {"eight routing digits give nothing", "T12345678T0123456789U1234", {}},
      {"both fonts give nothing", "T123456789T01234/6789U1234", {}},
      {"nine characters give nothing", "T1234567T", {}},
      {"a dash in the account", "T123456789T0123D456U1234", {"", "", "123456789", "0123-456", "1234", ""}},
      {"forty amount digits keep 31", "T123456789T0123456789UA" + forty + "A",
       {"", "", "123456789", "0123456789", "", std::string(31, '7')}},
      {"auxiliary on-us with its processing code", "U12345U5T123456789T0123456789U1234",
       {"12345", "5", "123456789", "0123456789", "1234", ""}},
      {"a digit close before the transit", "8T123456789T0123456789U1234",
       {"", "8", "123456789", "0123456789", "1234", ""}},
      {"check number cut at a large gap", "T123456789T0123456789U12_99", {"", "", "123456789", "0123456789", "12", ""}},
      {"a single-character check number is not written", "T123456789T0123456789U1_99",
       {"", "", "123456789", "0123456789", "", ""}},
      {"account closing the line: check number before it", "T123456789T55U0123456789U",
       {"", "", "123456789", "0123456789", "55", ""}},
      {"CMC-7 fields", "/012345678901>777=0000012345^12345678", {"", "", "12345678", "012345678901", "777", "0000012345"}},
      {"CMC-7 check number from the short field", "^12345678/12345=0000012345",
       {"", "", "12345678", "", "12345", "0000012345"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.line), c.expected) << c.label;
}

TEST(MicrLine, ThePageCallChecksZoneAndRecord) {
  OcrTestPage t(800, 300);
  const OcrZoneRecord text = MakeZone(0, 0, 400, 150), line = MakeZone(0, 90, 700, 130, OcrZoneType_Micr);
  // Zones are numbered in the order they are added: the text zone is 0 and the MICR zone 1,
  // matching the two entries stored below.
  ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &text), 1);
  ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &line), 1);
  std::vector<OcrCharacterRecord> words = Line("Pay to the order"), micr = Line("T123456789T0123456789U1234");
  // These records only point into the two vectors, so the vectors have to outlive the
  // StoreCharacters call.
  OcrZoneCharactersRecord zones[2] = {{sizeof(OcrZoneCharactersRecord), words.data(), static_cast<uint32_t>(words.size())},
                                      {sizeof(OcrZoneCharactersRecord), micr.data(), static_cast<uint32_t>(micr.size())}};
  OcrPageCharactersRecord record = {sizeof(record), zones, 2};
  // Results are stored directly, without a recognition run, so the outcome depends on the
  // characters above alone.
  ASSERT_EQ(t.page->StoreCharacters(&record), 1);

  OcrMicrDataRecord data;
  // Filling with 0x55 makes a field that the call leaves alone show up as garbage. The size is
  // overwritten too and must be set again afterwards.
  memset(&data, 0x55, sizeof(data));
  data.uStructSize = sizeof(data);
  ASSERT_EQ(V_OcrPage_ExtractZoneMICRData(t.page, 1, &data), 1);
  EXPECT_EQ(Text(data.Routing), "123456789");
  EXPECT_EQ(Text(data.CheckNumber), "1234");
  EXPECT_EQ(Text(data.AuxiliaryOnUs), "");  // cleared before parsing
  EXPECT_EQ(data.Epc, 0);

  struct Bad {
    const char* label;
    VKOCRPAGE page;
    int32_t zone;
    uint32_t size;
    bool record;
    int32_t status;
  };
  const Bad bad[] = {
      {"null page", nullptr, 1, sizeof(data), true, VK_ERR_INVALID_PARAMETER},
      {"null record", t.page, 1, sizeof(data), false, VK_ERR_INVALID_PARAMETER},
      {"record size", t.page, 1, 516, true, VK_ERR_RECORD_SIZE},
      {"text zone", t.page, 0, sizeof(data), true, VK_ERR_INVALID_PARAMETER},
      {"zone beyond the results", t.page, 2, sizeof(data), true, VK_ERR_INVALID_PARAMETER},
      {"negative zone", t.page, -1, sizeof(data), true, VK_ERR_INVALID_PARAMETER},
  };
  for (const Bad& b : bad) {
    // The size is part of the shared record, so it is set anew for each row; otherwise the wrong
    // size of one row would fail the rows after it.
    data.uStructSize = b.size;
    EXPECT_EQ(V_OcrPage_ExtractZoneMICRData(b.page, b.zone, b.record ? &data : nullptr), b.status) << b.label;
  }
}

}  // namespace
