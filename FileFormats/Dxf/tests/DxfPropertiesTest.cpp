// Drawing properties of files python3-ezdxf writes
// (scripts/fixtures/make_dxf_property_fixtures.py), in two time zones.
#include <gtest/gtest.h>

#include <cmath>

#include <fcntl.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include <rapidjson/document.h>

#include "DxfTestSupport.h"
#include "VkFixtureCache.h"
#include "VkScratch.h"

using namespace vfdxf;

namespace property_tests {

// The folder is worked out once per process and then reused. An empty string means that the
// interpreter, the scripts folder or ezdxf is missing, or that the script failed; callers must
// test for it and skip.
const std::string& PropertyFixtures() {
  static const std::string dir = [] {
    const char* python = std::getenv("VK_PYTHON");
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    if (!python || !scripts) return std::string();
    const std::string script = std::string(scripts) + "/make_dxf_property_fixtures.py";
    if (vk_fixture_cache::RunShell(std::string(python) + " -c 'import ezdxf' 2>/dev/null") != 0) return std::string();
    // The folder is keyed by the script's hash, so an edited script gets fresh fixtures instead of
    // the ones an earlier text produced.
    const uint64_t key = vk_fixture_cache::HashFile(script);
    const std::string d = vk_fixture_cache::KeyedFolder("dxf-property-fixtures", key);
    const bool made = vk_fixture_cache::MakeOnceByCommand(
        d, vk_fixture_cache::Hex(key), std::string(python) + " '" + script + "' '" + d + "' >/dev/null");
    return made ? d : std::string();
  }();
  return dir;
}

// The zone for one test, and the one before it afterwards.
struct Zone {
  std::string saved;
  // Tells an unset TZ from one set to an empty string, so the destructor can remove the variable
  // instead of leaving it empty.
  bool had;
  explicit Zone(const char* tz) {
    const char* s = std::getenv("TZ");
    had = s != nullptr;
    // Copied before setenv runs, because the pointer from getenv may no longer hold the old value
    // afterwards.
    if (had) saved = s;
    setenv("TZ", tz, 1);
    // The C library takes up the new TZ only once tzset has run, so both the change and the
    // restore end with it.
    tzset();
  }
  ~Zone() {
    if (had) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
};

TEST(DxfProperties, EscapesAndDates) {
  EXPECT_EQ(DecodeUnicodeEscapes("Caf\\U+00E9"), "Caf\xC3\xA9");
  EXPECT_EQ(DecodeUnicodeEscapes("\\U+2205 40"), "\xE2\x88\x85 40");
  EXPECT_EQ(DecodeUnicodeEscapes("x\\U+00B0"), "x\xC2\xB0");
  // An escape without four hex digits stays in the text as it was written.
  EXPECT_EQ(DecodeUnicodeEscapes("\\U+zz and \\U+12"), "\\U+zz and \\U+12");
  Zone utc("UTC");
  EXPECT_EQ(FormatJulianDate(2451545.0), "01/01/2000");  // noon, 1 January 2000
  // A value that is no number gives an empty string and not a made-up date.
  EXPECT_EQ(FormatJulianDate(std::nan("")), "");
}

TEST(DxfProperties, ItemsAsTheScriptWroteThem) {
  if (PropertyFixtures().empty()) GTEST_SKIP() << "python3-ezdxf not available";
  rapidjson::Document json;
  json.Parse(vk_fixture_cache::FileBytes(PropertyFixtures() + "/properties.json").c_str());
  ASSERT_TRUE(json.IsObject());
  const auto& props = json["properties"];
  // Expected dates are stored per zone because the same instant can fall on different days in UTC
  // and Berlin; the other properties must not change with the zone.
  for (const char* zone : {"UTC", "Europe/Berlin"}) {
    Zone z(zone);
    for (const char* name : {"props_AC1015.dxf", "props_AC1018.dxf", "props_AC1024.dxf"}) {
      const std::string path = PropertyFixtures() + "/" + name;
      const VKRHANDLE f = V_RedirectedOpenA(path.c_str(), O_RDONLY, 0);
      ASSERT_NE(f, VK_INVALID_RHANDLE) << path;
      DxfMetadata m;
      // The status is kept and checked after the close, since a failing ASSERT would return with
      // the handle still open.
      const int st = GetDXFMetadata(f, &m);
      V_RedirectedClose(f);
      ASSERT_EQ(st, 1) << name;
      EXPECT_EQ(m.structSize, 1028);
      EXPECT_STREQ(m.title, props["title"].GetString()) << name;
      EXPECT_STREQ(m.subject, props["subject"].GetString()) << name;
      EXPECT_STREQ(m.author, props["author"].GetString()) << name;
      EXPECT_STREQ(m.keywords, props["keywords"].GetString()) << name;
      EXPECT_STREQ(m.lastSavedBy, props["last_saved_by"].GetString()) << name;
      EXPECT_STREQ(m.revisionNumber, props["revision_number"].GetString()) << name;
      EXPECT_STREQ(m.createDate, json["dates"][zone]["create_date"].GetString()) << name << " " << zone;
      EXPECT_STREQ(m.modifiedDate, json["dates"][zone]["modified_date"].GetString()) << name << " " << zone;
    }
  }
}

// Packing puts items at byte 12, straight after head; without it, a 64-bit build would pad the
// pointer to byte 16 and Allocate would write to the wrong place. Keep head and items first and
// their sizes unchanged.
struct Holder {
  uint8_t head[12] = {};
  MetaDataItem* items = nullptr;
  std::vector<MetaDataItem> store;
  int calls = 0;
} __attribute__((packed));

// Acts as the host: it makes room for count zeroed items, which store owns, and leaves their
// address in the holder for the reader to fill.
int Allocate(void* holder, int32_t count) {
  auto* h = static_cast<Holder*>(holder);
  h->calls++;
  h->store.assign((size_t)count, MetaDataItem{});
  MetaDataItem* p = h->store.data();
  // Byte 12 isn't aligned for an 8-byte pointer, so the address is copied bytewise instead of
  // assigned through a pointer.
  std::memcpy(reinterpret_cast<uint8_t*>(h) + 12, &p, sizeof(p));
  return 1;
}

TEST(DxfProperties, HostItems) {
  if (PropertyFixtures().empty()) GTEST_SKIP() << "python3-ezdxf not available";
  Zone z("UTC");
  const std::string path = PropertyFixtures() + "/props_AC1024.dxf";
  Holder holder;
  MetaDataRequest r;
  std::memset(&r, 0, sizeof(r));
  r.FileName = path.c_str();
  r.Holder = &holder;
  r.Callback = Allocate;
  ASSERT_EQ(ReadMetadataItems(&r), 1);
  // All eight items are delivered in a fixed order, with author first and title last. The date at
  // index 1 depends on the UTC zone set above.
  ASSERT_EQ(holder.store.size(), 8u);
  EXPECT_STREQ(holder.store[0].Name, "author");
  EXPECT_STREQ(holder.store[7].Name, "title");
  EXPECT_STREQ(holder.store[1].Value, "01/15/2024");
  EXPECT_EQ(ReadMetadataItems(nullptr), VK_ERR_INVALID_PARAMETER);
  // A drawing without properties: no items, no call.
  // Written in the process's own folder: copies run at once share the fixtures.
  const std::string bare = vk_scratch::ProcessDir() + "/bare.dxf";
  {
    FILE* f = std::fopen(bare.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nEOF\n", f);
    std::fclose(f);
  }
  // A fresh holder starts with calls at 0, so the earlier request's call can't hide an unwanted
  // one here.
  Holder none;
  r.FileName = bare.c_str();
  r.Holder = &none;
  EXPECT_EQ(ReadMetadataItems(&r), 1);
  EXPECT_EQ(none.calls, 0);
  // The fixtures' JSON file exists and can be read but isn't a drawing, so the failure comes from
  // its content and not from a missing file.
  const std::string notDxf = PropertyFixtures() + "/properties.json";
  r.FileName = notDxf.c_str();
  EXPECT_LT(ReadMetadataItems(&r), 0);
}

}  // namespace property_tests
