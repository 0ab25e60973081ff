// The zones file: several pages in one file, every stored field through a
// save and a load, read back by Python's XML parser and checked by xmllint,
// and the reader's tolerance of older and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "OcrPage.h"
#include "OcrTestPage.h"
#include "OcrZonesFile.h"
#include "vkstatus.h"

namespace unit_OcrZonesFileTests {

namespace {

// The two vectors run in parallel: cells[i] belongs to zones[i], with an empty list for a zone
// without cells. PutZones, Expected and ExpectLoaded index both by zone number, so whoever adds or
// drops a zone must do the same to cells.
struct PageZones {
  std::vector<OcrZoneRecord> zones;
  std::vector<std::vector<OcrCellRecord>> cells;  // per zone
};

// Zones that use every stored field with values that tell them apart.
PageZones MakePageZones(int page) {
  PageZones out;
  // The second name mixes accented Latin and Japanese characters, so a save that loses anything
  // outside ASCII shows up in both encodings.
  const char* names[] = {"Heading", "Ünïcödé 名前", "table of prices"};
  for (int i = 0; i < 3; ++i) {
    // Page and zone index shift the edges so that no two zones share a rectangle, and left stays
    // below right for the pages used: page 7, zone 1 runs from 710 to 901. The middle zone's type
    // moves with the page, from Icr on page 1 up to OcrA on page 7, the last name in Expected's
    // table.
    OcrZoneRecord z = MakeZone(100 * page + 10 * i, 200 + 300 * i, 900 + i, 400 + 300 * i + page,
                               i == 2 ? OcrZoneType_Table : (i == 1 ? OcrZoneType_Micr + page : 0));
    snprintf(z.Name, sizeof(z.Name), "%s %d", names[i], page);
    // Expected can spell just these three filter values, so a new combination here needs a new
    // branch there.
    z.CharacterFilters = i == 0 ? 0 : (i == 1 ? 0x1 | 0x8 | 0x100 : 0x40);
    // Expected's language table ends at index 7, which page 3 reaches with 4 + 3. The third zone
    // of a higher page has no entry there.
    z.Language = i == 0 ? 0 : (i == 1 ? 31 : 4 + page);  // none, zh-Hans, ...
    // The sum carries out of the low byte: page 1 gives 0x100, which is red 0 and green 1 and is
    // written as #FF000100.
    z.ForeColor = 0x000000FF + static_cast<uint32_t>(page);  // red with a little green
    // The product is formed first and then masked to 24 bits: zone 1 gets 0x2468AC and zone 2 gets
    // 0x369D02.
    z.BackColor = 0x00123456u * static_cast<uint32_t>(i + 1) & 0x00FFFFFF;
    // The moduli equal the lengths of the name tables in Expected, 15 views, 4 directions and 4
    // styles, so each value has a name.
    z.ViewPerspective = (page + i) % 15;
    z.TextDirection = (page + i) % 4;
    z.TextStyle = (page * 2 + i) % 4;
    out.zones.push_back(z);
    std::vector<OcrCellRecord> cells;
    // Cells go to the table zone alone, because V_OcrPage_SetZoneCells refuses other zone types.
    // The number grows with the page, from 3 on page 1 to 5 on page 3.
    if (i == 2)
      for (int c = 0; c < 2 + page; ++c) {
        OcrCellRecord cell;
        // The defaults also fill uStructSize, which ExpectLoaded compares along with the rest of
        // the record.
        V_OcrCell_Default(&cell);
        cell.Bounds = {100 * c, 200, 100 * c + 90, 500};
        cell.CellType = c % 3;
        cell.BackgroundColor = 0x00ABCDEFu + static_cast<uint32_t>(c);
        cell.LeftBorderColor = 0x0000FF00u;
        cell.TopBorderColor = 0x00FF0000u;
        cell.RightBorderColor = static_cast<uint32_t>(c);
        cell.BottomBorderColor = 0x00010203u;
        // Each side starts one step further round the five styles, so the four sides of one cell
        // always differ and a mix-up of sides is noticed: cell 0 gets 0, 1, 2, 3.
        cell.LeftBorderStyle = c % 5;
        cell.TopBorderStyle = (c + 1) % 5;
        cell.RightBorderStyle = (c + 2) % 5;
        cell.BottomBorderStyle = (c + 3) % 5;
        // From cell 2 on, the four widths differ from each other, 2, 3, 4 and 7 for cell 2, and
        // even page 1 has such a cell.
        cell.LeftBorderWidth = c;
        cell.TopBorderWidth = c + 1;
        cell.RightBorderWidth = 2 * c;
        cell.BottomBorderWidth = 7;
        cell.BackgroundFillStyle = c % 3;
        cells.push_back(cell);
      }
    // Pushed for zones without cells too, which keeps the two vectors the same length.
    out.cells.push_back(cells);
  }
  return out;
}

// Returns void because the ASSERT macros need it. A failed assertion leaves this helper but not
// the test that called it. The page is cleared first so that the zone indexes used for the cells
// start at 0.
void PutZones(VKOCRPAGE page, const PageZones& z) {
  ASSERT_EQ(V_OcrPage_ClearZones(page), 1);
  for (size_t i = 0; i < z.zones.size(); ++i) {
    ASSERT_EQ(V_OcrPage_AddZoneA(page, &z.zones[i]), 1);
    // Zones without cells are skipped, since setting cells on a zone that is not a table is an
    // error and would fail the assertion.
    if (!z.cells[i].empty()) {
      ASSERT_EQ(V_OcrPage_SetZoneCells(page, static_cast<int32_t>(i), z.cells[i].data(),
                                       static_cast<uint32_t>(z.cells[i].size())),
                1);
    }
  }
}

// The lines the dump script prints for these zones, formatted here on their own.
std::string Expected(int page, const PageZones& z) {
  // These tables are indexed directly by the stored number, so the order of the names is the
  // numbering the file format is held to. They are written out here rather than taken from the
  // library, so a wrong name there cannot cancel itself out.
  static const char* types[] = {"Text", "Table", "Graphic", "OMR", "Micr", "Icr",
                                "Mrz",  "Barcode", "None", "FieldData", "Cmc7", "OcrA"};
  static const char* views[] = {"None", "TopLeft", "BottomLeft", "TopRight", "BottomLeft180",
                                "BottomRight", "TopLeft180", "RightTop", "TopLeft90", "LeftBottom",
                                "TopLeft270", "LeftTop", "BottomLeft90", "RightBottom", "BottomLeft270"};
  static const char* directions[] = {"LeftToRight", "RightToLeft", "TopToBottom", "BottomToTop"};
  static const char* styles[] = {"Normal", "Header", "Footer", "Heading"};
  static const char* borders[] = {"None", "Solid", "Double", "Dashed", "Dotted"};
  static const char* fills[] = {"None", "Solid", "Hatch"};
  static const char* languages[] = {"", "en", "es", "fr", "de", "it", "bg", "ca"};
  // Red sits in the lowest byte of the number but comes first in the text, after a fixed alpha of
  // FF: 0x00FF0000 becomes #FF0000FF, a blue.
  auto color = [](uint32_t c) {
    char t[16];
    snprintf(t, sizeof(t), "#FF%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return std::string(t);
  };
  auto rect = [](const OcrRect& r) {
    char t[64];
    snprintf(t, sizeof(t), "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
    return std::string(t);
  };
  std::string out = "page " + std::to_string(page) + "\n";
  for (size_t i = 0; i < z.zones.size(); ++i) {
    const OcrZoneRecord& r = z.zones[i];
    std::string filters = r.CharacterFilters == 0 ? "None"
                          : r.CharacterFilters == 0x40 ? "All"
                                                        : "Digit,Punctuation,Numbers";
    // 31 is handled apart because it lies far beyond the end of the table.
    std::string language = r.Language == 31 ? "zh-Hans" : languages[r.Language];
    // The result is compared with the script's output as one text, so the order of the fields
    // matters as much as their values. Id is the position in the list, because the page numbers
    // its zones itself.
    out += "zone\nId=" + std::to_string(i) + "\nName=" + r.Name + "\nBounds=" + rect(r.Bounds) +
           "\nZoneType=" + types[r.ZoneType] + "\nCharacterFilters=" + filters + "\nLanguage=" + language +
           "\nForeColor=" + color(r.ForeColor) + "\nBackColor=" + color(r.BackColor) +
           "\nViewPerspective=" + views[r.ViewPerspective] + "\nTextDirection=" + directions[r.TextDirection] +
           "\nTextStyle=" + styles[r.TextStyle] + "\n";
    for (const OcrCellRecord& c : z.cells[i])
      out += std::string("cell\nZoneType=") + types[c.CellType] + "\nBounds=" + rect(c.Bounds) +
             "\nLeftBorderStyle=" + borders[c.LeftBorderStyle] + "\nTopBorderStyle=" + borders[c.TopBorderStyle] +
             "\nRightBorderStyle=" + borders[c.RightBorderStyle] +
             "\nBottomBorderStyle=" + borders[c.BottomBorderStyle] +
             "\nBackgroundFillStyle=" + fills[c.BackgroundFillStyle] +
             "\nLeftBorderWidth=" + std::to_string(c.LeftBorderWidth) +
             "\nTopBorderWidth=" + std::to_string(c.TopBorderWidth) +
             "\nRightBorderWidth=" + std::to_string(c.RightBorderWidth) +
             "\nBottomBorderWidth=" + std::to_string(c.BottomBorderWidth) + "\nBackColor=" +
             color(c.BackgroundColor) + "\nLeftBorderColor=" + color(c.LeftBorderColor) +
             "\nTopBorderColor=" + color(c.TopBorderColor) + "\nRightBorderColor=" + color(c.RightBorderColor) +
             "\nBottomBorderColor=" + color(c.BottomBorderColor) + "\n";
  }
  return out;
}

// Needs VK_TEST_SOURCE_DIR in the environment to find the script. The quotes keep a path with
// spaces in one argument, and the exit status comes back through code.
std::string Dump(const std::string& path, int* code) {
  std::string script = std::string(getenv("VK_TEST_SOURCE_DIR")) + "/zones_file_dump.py";
  return RunCommand("/usr/bin/python3 '" + script + "' '" + path + "'", code);
}

// Every field the file stores comes back; IsEngineZone, FontRatio and the
// engine data are not stored.
void ExpectLoaded(VKOCRPAGE page, const PageZones& z) {
  uint32_t count = 0;
  ASSERT_EQ(V_OcrPage_GetZoneCount(page, &count), 1);
  // Fatal on purpose: the loop below indexes the expected zones by this count.
  ASSERT_EQ(count, z.zones.size());
  for (uint32_t i = 0; i < count; ++i) {
    OcrZoneRecord got;
    // The size must be set before the call, as the page refuses a record with any other size; the
    // remaining fields are left for the call to fill.
    got.uStructSize = sizeof(got);
    ASSERT_EQ(V_OcrPage_GetZoneAtA(page, static_cast<int32_t>(i), &got), 1);
    const OcrZoneRecord& want = z.zones[i];
    EXPECT_EQ(got.Id, static_cast<int32_t>(i));
    EXPECT_STREQ(got.Name, want.Name);
    EXPECT_EQ(memcmp(&got.Bounds, &want.Bounds, sizeof(OcrRect)), 0) << i;
    EXPECT_EQ(got.ZoneType, want.ZoneType);
    EXPECT_EQ(got.CharacterFilters, want.CharacterFilters);
    EXPECT_EQ(got.Language, want.Language);
    EXPECT_EQ(got.ForeColor, want.ForeColor);
    EXPECT_EQ(got.BackColor, want.BackColor);
    EXPECT_EQ(got.ViewPerspective, want.ViewPerspective);
    EXPECT_EQ(got.TextDirection, want.TextDirection);
    EXPECT_EQ(got.TextStyle, want.TextStyle);
    OcrCellRecord* cells = nullptr;
    uint32_t cellCount = 0;
    ASSERT_EQ(V_OcrPage_GetZoneCells(page, static_cast<int32_t>(i), &cells, &cellCount), 1);
    ASSERT_EQ(cellCount, z.cells[i].size());
    for (uint32_t c = 0; c < cellCount; ++c)
      EXPECT_EQ(memcmp(&cells[c], &z.cells[i][c], sizeof(OcrCellRecord)), 0) << "zone " << i << " cell " << c;
    // The array is a copy owned by the caller and is released for each zone.
    V_OcrMemory_Free(cells);
  }
}

}  // namespace

TEST(OcrZonesFile, PagesOneToThreeAndPageTwoAgain) {
  // 0 writes UTF-8 and 1 writes UTF-16, and each has its own file name, so pages from one pass
  // cannot turn up in the other.
  for (int32_t encoding : {0, 1}) {
    OcrTestPage t;
    TempFile file(encoding ? "zones16.xml" : "zones8.xml");
    OcrXmlWriteOptions options = {sizeof(options), encoding, 1, "  "};
    // Slot 0 stays unused so that the index is the page number.
    PageZones pages[4];
    for (int p = 1; p <= 3; ++p) {
      pages[p] = MakePageZones(p);
      PutZones(t.page, pages[p]);
      // Each save after the first goes into a file that already holds other pages and must keep
      // them.
      ASSERT_EQ(V_OcrPage_SaveZonesFileA(t.page, file.c_str(), static_cast<uint32_t>(p), &options), 1);
    }
    // Page 2 again, with other zones: it keeps its place between 1 and 3.
    PageZones second = MakePageZones(7);
    // The table zone goes, from both vectors. That leaves two zones where page 2 had three, so a
    // leftover from the first save would show, and it drops the zone whose language, 4 + 7 = 11,
    // Expected cannot name.
    second.zones.pop_back();
    second.cells.pop_back();
    PutZones(t.page, second);
    ASSERT_EQ(V_OcrPage_SaveZonesFileA(t.page, file.c_str(), 2, &options), 1);
    pages[2] = second;

    std::string bytes = ReadWhole(file.str());
    if (encoding == 0) {
      ASSERT_GE(bytes.size(), 3u);
      EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
      // The declaration is searched for in the UTF-8 file alone; in UTF-16 a zero byte follows
      // each ASCII character and a plain search would not match.
      EXPECT_NE(bytes.find("encoding=\"UTF-8\""), std::string::npos);
    } else {
      ASSERT_GE(bytes.size(), 2u);
      EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    }
    int code = 0;
    std::string lint = RunCommand("xmllint --noout '" + file.str() + "'", &code);
    EXPECT_EQ(code, 0) << lint;
    std::string dumped = Dump(file.str(), &code);
    ASSERT_EQ(code, 0) << dumped;
    // Page 2 is expected under its own number but with the values made for 7, and the joined text
    // also fixes the order of the pages in the file.
    EXPECT_EQ(dumped, Expected(1, pages[1]) + Expected(2, pages[2]) + Expected(3, pages[3]));

    // Out of file order, and with the two-zone page after a three-zone one, so each load must pick
    // its page by number and replace what the last one left.
    for (int p : {3, 1, 2}) {
      ASSERT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), static_cast<uint32_t>(p)), 1);
      ExpectLoaded(t.page, pages[p]);
    }
    // A page the file does not hold leaves the page without zones.
    ASSERT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), 4), 1);
    EXPECT_EQ(t.Count(), 0u);
  }
}

namespace {

// The declaration names no encoding, so XML's default of UTF-8 applies to the names placed in the
// body.
std::string ZonesXml(const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<vorksuite_ocr_zones>" + body + "</vorksuite_ocr_zones>";
}

// The extra text lands beside the Values element, not inside it, which is where a zone's cells are
// read from.
std::string OneZone(const std::string& values, const std::string& extra = "") {
  return "<zone><Values>" + values + "</Values>" + extra + "</zone>";
}

}  // namespace

TEST(OcrZonesFile, ReaderToleranceAndOlderForms) {
  OcrTestPage t(1000, 1000);
  TempFile file("tolerance.xml");
  // Each case includes these bounds, and the check of the right edge, 300, shows that the odd
  // value next to them did not stop the bounds from being read.
  const std::string b = "<Value Bounds=\"10,20,300,400\"/>";
  struct Case {
    const char* name;
    std::string body;
    uint32_t page;
    int32_t type;
    uint32_t cells;
  } cases[] = {
      {"no page number serves any page",
       "<zones>" + OneZone(b + "<Value ZoneType=\"Graphic\"/>") + "</zones>", 9, OcrZoneType_Graphic, 0},
      {"lower-case type", "<zones PageNumber=\"1\">" + OneZone(b + "<Value ZoneType=\" table \"/>") + "</zones>", 1,
       OcrZoneType_Table, 0},
      {"older graphic name", "<zones PageNumber=\"1\">" + OneZone(b + "<Value ZoneType=\"AUTOGRAPHIC\"/>") + "</zones>",
       1, OcrZoneType_Graphic, 0},
      {"fill method wins over the type",
       "<zones PageNumber=\"1\">" + OneZone("<Value FillMethod=\"omr\"/>" + b + "<Value ZoneType=\"Table\"/>") +
           "</zones>",
       1, OcrZoneType_OMR, 0},
      {"no recognition", "<zones PageNumber=\"1\">" + OneZone(b + "<Value FillMethod=\"NoRecognition\"/>") + "</zones>",
       1, OcrZoneType_None, 0},
      {"unknown type reads as text", "<zones PageNumber=\"1\">" + OneZone(b + "<Value ZoneType=\"Poster\"/>") + "</zones>",
       1, OcrZoneType_Text, 0},
      {"older cells element",
       "<zones PageNumber=\"1\">" +
           OneZone(b + "<Value ZoneType=\"Table\"/>",
                   "<Cells><cell><Values><Value Bounds=\"1,2,3,4\"/></Values></cell><cell/></Cells>") +
           "</zones>",
       1, OcrZoneType_Table, 2},
      {"the first matching page element",
       "<zones PageNumber=\"2\">" + OneZone(b + "<Value ZoneType=\"OcrA\"/>") + "</zones><zones PageNumber=\"02\">" +
           OneZone(b + "<Value ZoneType=\"Icr\"/>") + "</zones>",
       2, OcrZoneType_OcrA, 0},
  };
  for (const Case& c : cases) {
    WriteWhole(file.str(), ZonesXml(c.body));
    ASSERT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), c.page), 1) << c.name;
    // The page is shared by all cases, so a count of 1 also shows that each load replaced the zone
    // of the case before.
    ASSERT_EQ(t.Count(), 1u) << c.name;
    OcrZoneRecord z = t.Zone(0);
    EXPECT_EQ(z.ZoneType, c.type) << c.name;
    EXPECT_EQ(z.Bounds.right, 300) << c.name;
    OcrCellRecord* cells = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(V_OcrPage_GetZoneCells(t.page, 0, &cells, &count), 1);
    EXPECT_EQ(count, c.cells) << c.name;
    // Only the case with the older cells element gets here, and it has two cells, so both indexes
    // exist.
    if (count) {
      EXPECT_EQ(cells[0].Bounds.bottom, 4);
      EXPECT_EQ(cells[0].uStructSize, 80u);
      EXPECT_EQ(cells[1].Bounds.right, 0);  // a cell without values stays zero
      EXPECT_EQ(cells[1].LeftBorderStyle, 0);
    }
    V_OcrMemory_Free(cells);
  }

  // A zone without values is a zero zone: black background, no view.
  WriteWhole(file.str(), ZonesXml("<zones><zone/></zones>"));
  ASSERT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), 1), 1);
  OcrZoneRecord z = t.Zone(0);
  // These zeros differ from V_OcrZone_DefaultA, which sets a white background and view 1: the
  // reader does not start from the defaults.
  EXPECT_EQ(z.BackColor, 0u);
  EXPECT_EQ(z.ViewPerspective, 0);
  EXPECT_EQ(z.Bounds.right, 0);

  // Loose texts: unknown names fall back, colours read byte by byte.
  WriteWhole(file.str(), ZonesXml("<zones>" +
                                  OneZone("<Value ForeColor=\"#FFFF0000\"/><Value BackColor=\"#FFzz\"/>"
                                          "<Value CharacterFilters=\" digit , Bogus,ALPHA\"/>"
                                          "<Value ViewPerspective=\"Sideways\"/><Value TextStyle=\"Loud\"/>"
                                          "<Value Language=\"ZH-hant\"/><Value Id=\"77\"/>") +
                                  "</zones>"));
  ASSERT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), 1), 1);
  z = t.Zone(0);
  // Alpha is dropped and the red byte, FF, ends up lowest.
  EXPECT_EQ(z.ForeColor, 0xFFu);
  EXPECT_EQ(z.BackColor, 0u);
  // Spaces and letter case are ignored and the unknown name adds no bit: 0x1 for digit and 0x80
  // for ALPHA make 0x81.
  EXPECT_EQ(z.CharacterFilters, 0x81u);
  // A view name that is not known becomes 1, TopLeft, whereas the zone without any values above
  // kept 0.
  EXPECT_EQ(z.ViewPerspective, 1);
  EXPECT_EQ(z.TextStyle, 0);
  EXPECT_EQ(z.Language, 32);
  EXPECT_EQ(z.Id, 0);  // renumbered by the page
}

TEST(OcrZonesFile, LongNamesAreCutAtACharacter) {
  OcrTestPage t;
  TempFile file("names.xml");
  std::string name;
  for (int i = 0; i < 50; ++i) name += "é";  // 100 bytes
  WriteWhole(file.str(), ZonesXml("<zones>" + OneZone("<Value Name=\"" + name + "\"/>") + "</zones>"));
  ASSERT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), 1), 1);
  OcrZoneRecord z = t.Zone(0);
  EXPECT_EQ(strlen(z.Name), 78u);  // 39 characters of two bytes, the 40th would not fit
  EXPECT_EQ(std::string(z.Name), name.substr(0, 78));
  // A full field without its terminator is written as its 80 bytes.
  memset(z.Name, 'n', sizeof(z.Name));
  // From here on the name in z has no terminator, so it must not be read as a C string.
  ASSERT_EQ(V_OcrPage_SetZoneAtA(t.page, 0, &z), 1);
  // A save merges into a file that exists, so the handwritten one is removed to let this save
  // start a new file.
  remove(file.c_str());
  ASSERT_EQ(V_OcrPage_SaveZonesFileA(t.page, file.c_str(), 1, nullptr), 1);
  EXPECT_NE(ReadWhole(file.str()).find("Name=\"" + std::string(80, 'n') + "\""), std::string::npos);
  ASSERT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), 1), 1);
  // Loading keeps the last byte for the terminator, so one of the 80 characters is lost on the way
  // back.
  EXPECT_EQ(std::string(t.Zone(0).Name), std::string(79, 'n'));
}

TEST(OcrZonesFile, FailuresLeaveFilesAndZonesAsTheyWere) {
  OcrTestPage t(1000, 1000);
  TempFile file("failures.xml");
  OcrZoneRecord keep = MakeZone(1, 2, 3, 4);
  // This zone is the witness: its bottom edge of 4 is looked for again after the loads that fail.
  ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &keep), 1);

  EXPECT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), 1), VK_ERR_FILE_READ);  // missing
  WriteWhole(file.str(), "");
  EXPECT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), 1), VK_ERR_FILE_READ);  // empty
  WriteWhole(file.str(), "<vorksuite_ocr_zones><zones>");
  EXPECT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), 1), VK_ERR_FILE_OPEN);  // not well formed
  WriteWhole(file.str(), "<other/>");
  EXPECT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), 1), VK_ERR_FORMAT);  // no root
  WriteWhole(file.str(), ZonesXml("<zones>" + OneZone("<Value Bounds=\"1,2,3\"/>") + "</zones>"));
  EXPECT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), 1), VK_ERR_FORMAT);  // three numbers
  // None of the five failed loads above cleared the list, so a file is read and checked in full
  // before the page's zones are touched.
  ASSERT_EQ(t.Count(), 1u);
  EXPECT_EQ(t.Zone(0).Bounds.bottom, 4);

  // The page takes zones up to the first it cannot hold.
  WriteWhole(file.str(), ZonesXml("<zones>" + OneZone("<Value Bounds=\"10,10,50,50\"/>") +
                                  OneZone("<Value Bounds=\"1000,10,1050,50\"/>") +
                                  OneZone("<Value Bounds=\"20,20,60,60\"/>") + "</zones>"));
  // The second zone starts at 1000, the width of the page, and is refused. By then the old zone is
  // gone and the first new one is in place; the third, though it would fit, is not added.
  EXPECT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), 1), VK_ERR_ZONE_OUTSIDE_PAGE);
  ASSERT_EQ(t.Count(), 1u);
  EXPECT_EQ(t.Zone(0).Bounds.left, 10);

  // A save into a file that is not XML fails and leaves it untouched.
  WriteWhole(file.str(), "not xml at all");
  EXPECT_EQ(V_OcrPage_SaveZonesFileA(t.page, file.c_str(), 1, nullptr), VK_ERR_FILE_OPEN);
  EXPECT_EQ(ReadWhole(file.str()), "not xml at all");
  WriteWhole(file.str(), "<other/>");
  // This file parses but has another root element, which a save reports as a write error and a
  // load, above, as a format error.
  EXPECT_EQ(V_OcrPage_SaveZonesFileA(t.page, file.c_str(), 1, nullptr), VK_ERR_FILE_WRITE);
  EXPECT_EQ(ReadWhole(file.str()), "<other/>");

  OcrXmlWriteOptions bad = {21, 0, 0, ""};
  EXPECT_EQ(V_OcrPage_SaveZonesFileA(t.page, file.c_str(), 1, &bad), VK_ERR_RECORD_SIZE);
  EXPECT_EQ(V_OcrPage_SaveZonesFileA(t.page, nullptr, 1, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_LoadZonesFileA(nullptr, file.c_str(), 1), VK_ERR_INVALID_PARAMETER);
  // Comes last because the engine cannot be used afterwards. The file still holds the wrong root,
  // so the codes below also show that the engine's state is checked before the file's content.
  ASSERT_EQ(V_OcrEngine_Shutdown(t.engine.engine), 1);
  EXPECT_EQ(V_OcrPage_SaveZonesFileA(t.page, file.c_str(), 1, nullptr), VK_ERR_OCR_NOT_STARTED);
  EXPECT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), 1), VK_ERR_OCR_NOT_STARTED);
}

TEST(OcrZonesFile, ASecondSaveNamesItsOwnEncoding) {
  OcrTestPage t;
  TempFile file("encodings.xml");
  OcrZoneRecord zone = MakeZone(1, 1, 5, 5);
  strcpy(zone.Name, "Grüße");
  ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &zone), 1);
  OcrXmlWriteOptions utf16 = {sizeof(utf16), 1, 1, "\t"};
  ASSERT_EQ(V_OcrPage_SaveZonesFileA(t.page, file.c_str(), 1, &utf16), 1);
  // The file on disk still declares UTF-16 from the first save, so this save has to replace the
  // declaration as well as recode page 1.
  ASSERT_EQ(V_OcrPage_SaveZonesFileA(t.page, file.c_str(), 2, nullptr), 1);  // now UTF-8
  std::string bytes = ReadWhole(file.str());
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(bytes.find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"), std::string::npos);
  int code = 0;
  std::string lint = RunCommand("xmllint --noout '" + file.str() + "'", &code);
  EXPECT_EQ(code, 0) << lint;
  ASSERT_EQ(V_OcrPage_SaveZonesFileA(t.page, file.c_str(), 3, &utf16), 1);  // and back
  lint = RunCommand("xmllint --noout '" + file.str() + "'", &code);
  EXPECT_EQ(code, 0) << lint;
  // Page 2 was written as UTF-8 and then recoded by the third save, so its name has been through
  // both encodings.
  ASSERT_EQ(V_OcrPage_LoadZonesFileA(t.page, file.c_str(), 2), 1);
  EXPECT_STREQ(t.Zone(0).Name, "Grüße");
}

TEST(OcrZonesFile, StreamTargetsAreNeverReadBack) {
  OcrTestPage t;
  // The test runs in its own folder, so "STREAM" there is an ordinary file.
  std::string name = "STREAM";
  // An ordinary save would keep this page 5 next to the new page 1, as the test with pages one to
  // three shows. Its absence afterwards proves that the old content was not read for this name.
  WriteWhole(name, ZonesXml("<zones PageNumber=\"5\"><zone/></zones>"));
  OcrZoneRecord zone = MakeZone(1, 1, 5, 5);
  ASSERT_EQ(V_OcrPage_AddZoneA(t.page, &zone), 1);
  ASSERT_EQ(V_OcrPage_SaveZonesFileA(t.page, name.c_str(), 1, nullptr), 1);
  std::string written = ReadWhole(name);
  // No TempFile stands for this name, so the test deletes the file itself, before the checks on
  // its content.
  remove(name.c_str());
  EXPECT_EQ(written.find("PageNumber=\"5\""), std::string::npos);
  EXPECT_NE(written.find("PageNumber=\"1\""), std::string::npos);
}

}  // namespace unit_OcrZonesFileTests
