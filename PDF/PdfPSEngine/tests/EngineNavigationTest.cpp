// Bookmarks, internal links, JavaScript, embedded files, security and the
// facade slots of these entries, against pikepdf and qpdf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ObjectFixtures.h"
#include "PSEngine.h"
#include "PdfEngineObjects.h"
#include "PdfFixtures.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace engine_navigation_test {

using object_fixtures::Judge;
using object_fixtures::ObjectFile;
using object_fixtures::ObjectPath;

// Drives the C entries for bookmarks, links, scripts, attachments and permissions on fixture
// documents and compares what they return with lines that Judge gets from an independent PDF tool.
// A call takes over the file object it is given, so each call gets a new one from ObjectFile or
// V_PdfFileCreateFromPath. The lists that come back belong to the test and go to the free entry of
// their own kind, since the fixture counts leaks. Expected values are either judged lines or
// constants known from the fixture, and the last fixture test repeats the calls through the engine
// facade.
class EngineNavigation : public object_fixtures::ObjectFixtureTest {};

// Owns both lists of one extraction. The destructor frees them even when an ASSERT leaves the test
// early, and it also runs on a list that was never passed to the entry and still has no items.
// Each list carries its own size in the first field before the call.
struct NavLists {
  PdfEngineList bookmarks{sizeof(PdfEngineList), 0, nullptr};
  PdfEngineList links{sizeof(PdfEngineList), 0, nullptr};
  ~NavLists() {
    V_PdfEngineFreeBookmarks(&bookmarks);
    V_PdfEngineFreeInternalLinks(&links);
  }
  // Views the untyped items as bookmark records. The index starts at 0 and is not checked, so a
  // test asserts the count before it asks for a fixed index.
  const PdfEngineBookmark& Mark(int i) const { return static_cast<PdfEngineBookmark*>(bookmarks.items)[i]; }
  const PdfEngineInternalLink& Link(int i) const { return static_cast<PdfEngineInternalLink*>(links.items)[i]; }
};

// Compares the flattened outline with pikepdf's item by item, so the order of the entries is
// tested along with their content.
TEST_F(EngineNavigation, BookmarksFollowPikepdfOutline) {
  for (const bool engineFixture : {false, true}) {
    const std::string path = engineFixture ? engine_fixtures::EnginePath("report.pdf") : ObjectPath("nav.pdf");
    SCOPED_TRACE(path);
    NavLists lists;
    // The null in the place of the links list asks for bookmarks alone. The pair 1, -1 is the page
    // range these tests pass for a whole document.
    ASSERT_EQ(1, V_PdfEngineExtractBookmarksAndLinks(
                     engineFixture ? engine_fixtures::FileFor("report.pdf") : ObjectFile("nav.pdf"), nullptr,
                     nullptr, &lists.bookmarks, nullptr, 1, -1));
    // pikepdf's tree with URI entries left out (their children stay).
    std::vector<std::vector<std::string>> expected;
    // A judged line is split into fields, the first naming its kind. For an entry, field 1 is the
    // depth, field 2 the page and the fields from 3 on are the words of the title.
    for (const auto& line : Judge("outline '" + path + "'"))
      if (line[0] == "entry") expected.push_back(line);
    // This has to stop the test on a mismatch, because the loop below indexes expected with
    // positions taken from the engine's list.
    ASSERT_EQ(static_cast<int>(expected.size()), lists.bookmarks.count);
    ASSERT_GT(lists.bookmarks.count, 0);
    for (int i = 0; i < lists.bookmarks.count; ++i) {
      const PdfEngineBookmark& b = lists.Mark(i);
      // Pins the size of the record, which callers of the C interface rely on to step through the
      // array.
      EXPECT_EQ(48u, b.structSize);
      EXPECT_EQ(atoi(expected[i][1].c_str()), b.depth) << i;
      EXPECT_EQ(atoi(expected[i][2].c_str()), b.page) << i;
      std::string title;
      // Puts the title together again from its words: fields 3 "Child" and 4 "one" become "Child
      // one", with no blank before the first word.
      for (size_t k = 3; k < expected[i].size(); ++k) title += (k > 3 ? " " : "") + expected[i][k];
      // The unary plus hands the macro a copy of the value, not a reference to the member of the
      // record. As one side is a std::string, the texts are compared and not the pointers.
      EXPECT_EQ(title, +(b.title));
    }
  }
}

// Checks fixed destinations of nav.pdf: how the fit kinds are coded, how coordinates come out and
// which annotations count as internal links.
TEST_F(EngineNavigation, DestinationRules) {
  NavLists lists;
  ASSERT_EQ(1, V_PdfEngineExtractBookmarksAndLinks(ObjectFile("nav.pdf"), nullptr, nullptr, &lists.bookmarks,
                                                   &lists.links, 1, -1));
  // Stops here on a wrong count, since entries 0 to 3 are read by index below.
  ASSERT_EQ(5, lists.bookmarks.count);
  EXPECT_DOUBLE_EQ(72.0, +(lists.Mark(0).left));  // left 720 reported as 72
  EXPECT_NEAR(70.0, +(lists.Mark(0).top), 1e-3);
  EXPECT_EQ(0, lists.Mark(0).fit);
  // In PDF a FitH destination carries just a top coordinate and FitV just a left one, so each is
  // checked on the one it has.
  EXPECT_EQ(1, lists.Mark(1).fit);  // FitH
  EXPECT_NEAR(50.0, +(lists.Mark(1).top), 1e-3);
  EXPECT_EQ(2, lists.Mark(2).fit);  // FitV
  EXPECT_NEAR(30.0, +(lists.Mark(2).left), 1e-3);
  // The list is flat: a nested entry follows in reading order and is told from its parent by its
  // depth.
  EXPECT_STREQ("Child one", +(lists.Mark(3).title));
  EXPECT_EQ(1, lists.Mark(3).depth);
  EXPECT_EQ(4, lists.Mark(3).page);
  // Go-to links only, in page space.
  ASSERT_EQ(2, lists.links.count);
  const PdfEngineInternalLink& a = lists.Link(0);
  EXPECT_EQ(88u, a.structSize);
  EXPECT_EQ(1, a.sourcePage);
  EXPECT_EQ(3, a.destinationPage);
  // The box is given as two corners, here 72 to 272 across and 600 to 640 in height, so 200 by 40
  // points.
  EXPECT_NEAR(72, +(a.x0), 0.01);
  EXPECT_NEAR(600, +(a.y0), 0.01);
  EXPECT_NEAR(272, +(a.x1), 0.01);
  EXPECT_NEAR(640, +(a.y1), 0.01);
  EXPECT_NEAR(10, +(a.left), 1e-3);
  EXPECT_NEAR(50, +(a.top), 1e-3);
  const PdfEngineInternalLink& b = lists.Link(1);
  EXPECT_EQ(2, b.sourcePage);
  EXPECT_EQ(4, b.destinationPage);
  EXPECT_EQ(1, b.fit);
  EXPECT_NEAR(65, +(b.top), 1e-3);
  // A page range limits the links.
  NavLists second;
  // The range applies to the page a link sits on, not to its target: with 2, 2 the link from page
  // 2 to page 4 stays although page 4 is outside the range, and the one on page 1 drops out.
  ASSERT_EQ(1, V_PdfEngineExtractBookmarksAndLinks(ObjectFile("nav.pdf"), nullptr, nullptr, nullptr, &second.links,
                                                   2, 2));
  ASSERT_EQ(1, second.links.count);
  EXPECT_EQ(2, second.Link(0).sourcePage);
}

// Holds for whatever links the export contains: the target page counts from 1 and the corners are
// ordered, so that a box has a positive width and height.
TEST_F(EngineNavigation, LinksOfALibreOfficeExport) {
  NavLists lists;
  ASSERT_EQ(1, V_PdfEngineExtractBookmarksAndLinks(engine_fixtures::FileFor("report.pdf"), nullptr, nullptr, nullptr,
                                                   &lists.links, 1, -1));
  for (int i = 0; i < lists.links.count; ++i) {
    EXPECT_GE(lists.Link(i).destinationPage, 1);
    EXPECT_LT(+(lists.Link(i).x0), +(lists.Link(i).x1));
    EXPECT_LT(+(lists.Link(i).y0), +(lists.Link(i).y1));
  }
}

// Matches the two sets of links one to one without relying on their order, because the engine and
// fitz may list the links of a page differently.
TEST_F(EngineNavigation, InternalLinksEqualFitzGoToLinks) {
  // A LibreOffice export with links to bookmarks and page cross-references,
  // and the pikepdf outline document.
  for (const char* name : {"lo_links.pdf", "nav.pdf"}) {
    SCOPED_TRACE(name);
    NavLists lists;
    ASSERT_EQ(1, V_PdfEngineExtractBookmarksAndLinks(ObjectFile(name), nullptr, nullptr, nullptr, &lists.links, 1,
                                                     -1));
    std::vector<std::vector<std::string>> reference = Judge("fitzlinks '" + ObjectPath(name) + "'");
    // Without this an empty answer from the judge and an empty list from the engine would agree
    // and the test would prove nothing.
    ASSERT_FALSE(reference.empty());
    ASSERT_EQ(reference.size(), static_cast<size_t>(lists.links.count));
    // Marks the reference lines already used up. Two identical links therefore need two identical
    // lines, and with equal totals no line can be left over.
    std::vector<bool> matched(reference.size(), false);
    for (int i = 0; i < lists.links.count; ++i) {
      const PdfEngineInternalLink& link = lists.Link(i);
      bool found = false;
      for (size_t r = 0; r < reference.size() && !found; ++r) {
        const auto& line = reference[r];
        // The seven fields are the kind, the source page, the target page and the four box
        // coordinates. The check comes before fields 1 to 6 are read.
        ASSERT_EQ(7u, line.size());
        if (matched[r] || atoi(line[1].c_str()) != link.sourcePage || atoi(line[2].c_str()) != link.destinationPage)
          continue;
        const double box[4] = {link.x0, link.y0, link.x1, link.y1};
        bool same = true;
        // A corner may differ by less than 0.01, which allows for the rounding of numbers that
        // went through text.
        for (int k = 0; k < 4; ++k) same = same && std::fabs(box[k] - atof(line[3 + k].c_str())) < 0.01;
        // Sets both flags at once: the line is used up, and found ends the search through the loop
        // condition.
        if (same) matched[r] = found = true;
      }
      EXPECT_TRUE(found) << "link " << i << " page " << link.sourcePage << " to " << link.destinationPage << " at "
                         << link.x0 << " " << link.y0 << " " << link.x1 << " " << link.y1;
    }
  }
}

// Turns the list into a map from name to script for comparing with the judge. Order is lost and a
// repeated name keeps the last script, so count and order have to be tested on the list itself.
std::map<std::string, std::string> ScriptsOf(const PdfEngineJavaScriptList& list) {
  std::map<std::string, std::string> pairs;
  for (int i = 0; i < list.count; ++i) pairs[list.items[i].name] = list.items[i].script;
  return pairs;
}

// Reads the judge's scripts into the same kind of map. With true as its second argument Judge
// leaves the rest of the line in one field, so blanks inside a script survive.
std::map<std::string, std::string> PikepdfScripts(const std::string& path) {
  std::map<std::string, std::string> pairs;
  for (const auto& line : Judge("js '" + path + "'", true)) {
    // A document without scripts gives the line "none", which is skipped here and leaves the map
    // empty.
    if (line[0] != "js") continue;
    // The first tab parts name and script: "a", tab, "var a = 2;" has the tab at 1, so the name is
    // the one character before it and the script starts at 2. Later tabs stay in the script.
    const size_t tab = line[1].find('\t');
    pairs[line[1].substr(0, tab)] = line[1].substr(tab + 1);
  }
  return pairs;
}

TEST_F(EngineNavigation, JavaScriptReadAsPikepdfReadsIt) {
  PdfEngineJavaScriptList list{};
  ASSERT_EQ(1, V_PdfEngineExtractJavaScripts(ObjectFile("nav.pdf"), nullptr, nullptr, &list, 0));
  // The list went in zeroed, so both sizes were filled in by the entry. An item is 16 bytes, the
  // two pointers to name and script.
  EXPECT_EQ(20u, list.structSize);
  EXPECT_EQ(16u, list.itemSize);
  // Counted on the list, because the map comparison below would hide a name listed twice.
  EXPECT_EQ(4, list.count);
  EXPECT_EQ(PikepdfScripts(ObjectPath("nav.pdf")), ScriptsOf(list));
  // A script may be stored as a stream instead of a string; this one must come back as the same
  // plain text.
  EXPECT_EQ("app.alert('from a stream');", ScriptsOf(list)["gamma"]);
  // The name is compared as UTF-8, so a name outside ASCII has to be converted from the encoding
  // used in the PDF.
  EXPECT_EQ(1u, ScriptsOf(list).count("Ωμέγα"));
  // The C entry frees what the extraction made (the leak count of the
  // fixture judges), leaves the list empty and takes a null list.
  V_PdfEngineFreeJavaScripts(&list);
  EXPECT_EQ(nullptr, +(list.items));
  EXPECT_EQ(0, list.count);
  // A second free must find nothing to do, which works because the first one cleared both items
  // and count.
  V_PdfEngineFreeJavaScripts(&list);
  V_PdfEngineFreeJavaScripts(nullptr);
}

TEST_F(EngineNavigation, JavaScriptWrittenSortedAndChecked) {
  const std::string out = pdf_fixtures::ScratchDir() + "/js_written.pdf";
  // A longer file first: the shorter document must not keep its tail.
  ASSERT_EQ(0, pdf_fixtures::RunCommand("head -c 3000000 /dev/urandom > '" + out + "'"));
  // The names go in as b, then a, so a writer that kept the given order would be caught by the
  // check on the first name further down.
  char b[] = "b", a[] = "a", sb[] = "var b = 1;", sa[] = "var a = 2;";
  PdfEngineJavaScript items[2] = {{b, sb}, {a, sa}};
  // The fields are the list size, the item size, the count and the items. The array and its texts
  // live on the stack, so this list must not go to a free entry.
  PdfEngineJavaScriptList list{20, 16, 2, items};
  ASSERT_EQ(1, V_PdfEngineWriteJavaScripts(ObjectFile("nav.pdf"), nullptr, nullptr, out.c_str(), &list));
  struct stat st;
  ASSERT_EQ(0, stat(out.c_str(), &st));
  // The file held 3,000,000 bytes before the call, so a size under 100,000 shows that the old
  // content is gone and was not just overwritten at the start.
  EXPECT_LT(st.st_size, 100000);
  EXPECT_EQ("ok", Judge("check '" + out + "'").at(0).at(0));
  const std::map<std::string, std::string> expected = {{"a", "var a = 2;"}, {"b", "var b = 1;"}};
  // The map must equal the new pair exactly: the four scripts nav.pdf had before are replaced, not
  // added to.
  EXPECT_EQ(expected, PikepdfScripts(out));
  // The Names array starts with a.
  PdfEngineJavaScriptList read{};
  ASSERT_EQ(1, V_PdfEngineExtractJavaScripts(V_PdfFileCreateFromPath(out.c_str()), nullptr, nullptr, &read, 0));
  ASSERT_EQ(2, read.count);
  EXPECT_STREQ("a", +(read.items[0].name));
  pdfengine::FreeJavaScriptList(&read);
  // An empty list removes the tree; the embedded files keep Names alive.
  PdfEngineJavaScriptList empty{20, 16, 0, nullptr};
  ASSERT_EQ(1, V_PdfEngineWriteJavaScripts(ObjectFile("nav.pdf"), nullptr, nullptr, out.c_str(), &empty));
  // The judge answers "none" once no script is left.
  EXPECT_EQ("none", Judge("js '" + out + "'").at(0).at(0));
  EXPECT_EQ("ok", Judge("check '" + out + "'").at(0).at(0));
  // Without embedded files the emptied Names dictionary goes too.
  ASSERT_EQ(1, V_PdfEngineWriteJavaScripts(ObjectFile("jsbomb.pdf"), nullptr, nullptr, out.c_str(), nullptr));
  // The pipeline returns the status of grep, which is not 0 when the text is missing, so this
  // passes when object 1 has no Names entry.
  EXPECT_NE(0, pdf_fixtures::RunCommand("qpdf --show-object=1 '" + out + "' | grep -q Names"));
  // An output folder that does not exist gives a negative status, the sign by which these entries
  // report an error.
  EXPECT_LT(V_PdfEngineWriteJavaScripts(ObjectFile("nav.pdf"), nullptr, nullptr, "/nonexistent-dir/x.pdf", &list), 0);
}

// Writing over the file being read: the document reads its own file while
// it is written, so the old bytes must stay until the new ones are complete.
TEST_F(EngineNavigation, JavaScriptWrittenOverItsOwnInput) {
  const std::string dir = pdf_fixtures::ScratchDir() + "/js_in_place";
  const std::string own = dir + "/own.pdf";
  // Starts from an empty folder, since the last check compares its complete listing, and sets the
  // mode to 0644 so that the result does not depend on the umask or the fixture's own mode.
  ASSERT_EQ(0, pdf_fixtures::RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "' && cp '" +
                                        ObjectPath("nav.pdf") + "' '" + own + "' && chmod 0644 '" + own + "'"));
  char n[] = "only", sc[] = "var only = 3;";
  PdfEngineJavaScript items[1] = {{n, sc}};
  PdfEngineJavaScriptList list{20, 16, 1, items};
  // The same path serves as input and output, with the input still open through its file object.
  ASSERT_EQ(1, V_PdfEngineWriteJavaScripts(V_PdfFileCreateFromPath(own.c_str()), nullptr, nullptr, own.c_str(), &list));
  EXPECT_EQ("ok", Judge("check '" + own + "'").at(0).at(0));
  EXPECT_EQ((std::map<std::string, std::string>{{"only", "var only = 3;"}}), PikepdfScripts(own));
  // The rest of the document came through: the bookmarks still read.
  NavLists lists;
  EXPECT_EQ(1, V_PdfEngineExtractBookmarksAndLinks(V_PdfFileCreateFromPath(own.c_str()), nullptr, nullptr,
                                                   &lists.bookmarks, nullptr, 1, 1));
  EXPECT_GT(lists.bookmarks.count, 0);
  struct stat st;
  ASSERT_EQ(0, stat(own.c_str(), &st));
  // The mask keeps the permission bits and drops the file type. The replaced file must have the
  // mode of the one it replaced, 0644, not that of a newly made temporary file.
  EXPECT_EQ(0644u, st.st_mode & 07777u);
  // Through a link the file it names is replaced and the link stays.
  const std::string link = dir + "/link.pdf";
  ASSERT_EQ(0, symlink(own.c_str(), link.c_str()));
  // Reads and writes through the link. The null list takes the scripts out, which makes the change
  // visible in the file behind it.
  ASSERT_EQ(1, V_PdfEngineWriteJavaScripts(V_PdfFileCreateFromPath(link.c_str()), nullptr, nullptr, link.c_str(),
                                           nullptr));
  // lstat describes the link itself, where stat would follow it and could not tell whether it had
  // been replaced by a plain file.
  ASSERT_EQ(0, lstat(link.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // Asks about own.pdf and not the link, to prove that the write reached the file the link names.
  EXPECT_EQ("none", Judge("js '" + own + "'").at(0).at(0));
  // A target that cannot be replaced (a folder) fails and leaves nothing
  // beside it.
  const std::string folder = dir + "/folder";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  EXPECT_LT(V_PdfEngineWriteJavaScripts(ObjectFile("nav.pdf"), nullptr, nullptr, folder.c_str(), &list), 0);
  ASSERT_EQ(0, stat(folder.c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // ls -A also shows hidden names, so a temporary file left behind would change the listing. tr
  // turns each newline into a blank, which is why the expected text ends in one.
  EXPECT_EQ(0, pdf_fixtures::RunCommand("test \"$(ls -A '" + dir + "' | tr '\\n' ' ')\" = 'folder link.pdf own.pdf '"));
}

// Damaged or oversized trees must neither hang the walk nor fail the call: the status stays 1 and
// the lists hold what could be read.
TEST_F(EngineNavigation, HostileTreesEndCleanly) {
  PdfEngineJavaScriptList list{};
  EXPECT_EQ(1, V_PdfEngineExtractJavaScripts(ObjectFile("jskidsloop.pdf"), nullptr, nullptr, &list, 0));
  EXPECT_EQ(0, list.count);
  // The same variable is filled again below, so its content is released first.
  pdfengine::FreeJavaScriptList(&list);
  // A script inflating to 256 MB is left out; the other is kept.
  ASSERT_EQ(1, V_PdfEngineExtractJavaScripts(ObjectFile("jsbomb.pdf"), nullptr, nullptr, &list, 0));
  ASSERT_EQ(1, list.count);
  EXPECT_STREQ("small", +(list.items[0].name));
  pdfengine::FreeJavaScriptList(&list);
  NavLists nav;
  EXPECT_EQ(1, V_PdfEngineExtractBookmarksAndLinks(ObjectFile("jskidsloop.pdf"), nullptr, nullptr, &nav.bookmarks,
                                                   &nav.links, 1, -1));
  // An upper bound, not an exact count: what matters is that the outline walk ends and does not
  // repeat entries without limit.
  EXPECT_LE(nav.bookmarks.count, 3);
  PdfEngineList files{sizeof(PdfEngineList), 0, nullptr};
  EXPECT_EQ(1, V_PdfEngineGetEmbeddedFilesInfo(ObjectFile("jskidsloop.pdf"), nullptr, nullptr, &files));
  EXPECT_EQ(0, files.count);
  V_PdfEngineFreeEmbeddedFiles(&files);
}

// Checks the attachment records, their collection fields and the bytes of each file, then the
// numbers just outside the valid range.
TEST_F(EngineNavigation, EmbeddedFilesAsPikepdfReadsThem) {
  PdfEngineList files{sizeof(PdfEngineList), 0, nullptr};
  ASSERT_EQ(1, V_PdfEngineGetEmbeddedFilesInfo(ObjectFile("nav.pdf"), nullptr, nullptr, &files));
  // The judge gives name, description and size in one field with tabs between them, and the loop
  // builds the same text from the record.
  const auto judged = Judge("attach '" + ObjectPath("nav.pdf") + "'", true);
  ASSERT_EQ(judged.size(), size_t(files.count));
  ASSERT_EQ(2, files.count);
  auto* items = static_cast<PdfEngineEmbeddedFile*>(files.items);
  for (int i = 0; i < files.count; ++i) {
    const PdfEngineEmbeddedFile& f = items[i];
    // The number counts from 1 and is the one V_PdfEngineExtractEmbeddedFileBuffer expects, hence
    // i + 1 there too.
    EXPECT_EQ(i + 1, f.number);
    const std::string expected = std::string(f.name) + "\t" + f.description + "\t" + std::to_string(f.size);
    EXPECT_EQ(judged[i][1], expected);
    EXPECT_EQ(1672628645, +(f.created));   // D:20230102030405Z
    // Times are seconds since 1970 in UTC, so the offset is taken off: 07:08:09+02'00' is 05:08:09
    // UTC.
    EXPECT_EQ(1714972089, +(f.modified));  // D:20240506070809+02'00'
    ASSERT_EQ(4, f.fieldCount);
    // Looks the fields up by name, so their order is left open. The pointers lead into the list
    // and end with V_PdfEngineFreeEmbeddedFiles.
    std::map<std::string, const PdfEngineCollectionField*> byName;
    for (int k = 0; k < f.fieldCount; ++k) byName[f.fields[k].name] = &f.fields[k];
    ASSERT_EQ(1u, byName.count("Number"));
    EXPECT_STREQ("N", byName["Number"]->type);
    EXPECT_EQ(1, byName["Number"]->editable);
    // The value is text even for a field of type N, so the number is compared as a string.
    EXPECT_STREQ(i == 0 ? "42" : "7", byName["Number"]->value);
    EXPECT_STREQ(i == 0 ? "pre-one" : "two", byName["Note"]->value);
    EXPECT_EQ(0, byName["Note"]->visible);
    EXPECT_STREQ("S", byName["Note"]->type);
    EXPECT_STREQ("D", byName["When"]->type);
    EXPECT_STREQ("D:20220101000000Z", byName["When"]->value);
    EXPECT_STREQ("S", byName["File name"]->type);
    // The bytes of each attachment.
    void* data = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(1, V_PdfEngineExtractEmbeddedFileBuffer(ObjectFile("nav.pdf"), nullptr, nullptr, i + 1, &data, &size));
    EXPECT_EQ(uint64_t(+(f.size)), size);
    // "first attachment" and its newline make 17 bytes; the terminating zero of the literal is not
    // part of the file.
    if (i == 0) EXPECT_EQ(0, memcmp(data, "first attachment\n", 17));
    // The second attachment is binary. Reading it as unsigned bytes keeps the value 255 from
    // turning into -1 where char is signed.
    if (i == 1) EXPECT_EQ(255, static_cast<uint8_t*>(data)[255]);
    V_PdfEngineFreeEmbeddedFileData(data);
  }
  V_PdfEngineFreeEmbeddedFiles(&files);
  EXPECT_EQ(nullptr, +(files.items));
  void* data = nullptr;
  uint64_t size = 0;
  // Valid numbers are 1 and 2, so 0 and 3 are the nearest wrong ones on either side.
  EXPECT_EQ(VK_ERR_PDF_EMBEDDED_FILE,
            V_PdfEngineExtractEmbeddedFileBuffer(ObjectFile("nav.pdf"), nullptr, nullptr, 0, &data, &size));
  EXPECT_EQ(VK_ERR_PDF_EMBEDDED_FILE,
            V_PdfEngineExtractEmbeddedFileBuffer(ObjectFile("nav.pdf"), nullptr, nullptr, 3, &data, &size));
  // A null list is refused before the file is taken: the caller keeps it.
  PdfEngineFileObject* file = ObjectFile("nav.pdf");
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_PdfEngineGetEmbeddedFilesInfo(file, nullptr, nullptr, nullptr));
  V_PdfFileFreeFile(file);
}

// One encrypted fixture and the level expected for it: 0 for 40-bit RC4, 1 for the longer keys.
struct SecurityCase {
  const char* file;
  int level;
};

// Compares the permission fields with qpdf's answers for each kind of encryption, then covers a
// print-only document and one without encryption.
TEST_F(EngineNavigation, SecurityAgreesWithQpdf) {
  const SecurityCase cases[] = {{"sec_rc4_40_all.pdf", 0}, {"sec_rc4_128_some.pdf", 1}, {"sec_aes_128_none.pdf", 1},
                                {"sec_aes_256_some.pdf", 1}};
  for (const SecurityCase& c : cases) {
    SCOPED_TRACE(c.file);
    PdfEngineSecurityInfo info;
    // Fills the record with a pattern so that a field the entry does not write shows up as a wrong
    // value instead of passing as a zero left by chance.
    memset(&info, 0x5a, sizeof info);
    ASSERT_EQ(1, V_PdfEngineExtractSecurityInformation(ObjectFile(c.file), nullptr, nullptr, &info));
    std::map<std::string, int> q;
    for (const auto& line : Judge(std::string("security '") + ObjectPath(c.file) + "'"))
      if (line[0] == "perm" && line.size() == 3) q[line[1]] = atoi(line[2].c_str());
    EXPECT_EQ(c.level, info.level);
    EXPECT_EQ(q["print_low_resolution"], info.print);
    EXPECT_EQ(q["print_high_resolution"], info.highQualityPrint);
    EXPECT_EQ(q["extract_for_any_purpose"], info.copy);
    EXPECT_EQ(q["extract_for_accessibility"], info.accessibility);
    EXPECT_EQ(q["modify_annotations"], info.annotate);
    EXPECT_EQ(q["modify_other"], info.modify);
    // The 40-bit handler has no separate permission bits for assembling and filling forms, so
    // qpdf's answers are compared for level 1 alone. The print-only case below fixes the values
    // for level 0.
    if (c.level != 0) {
      EXPECT_EQ(q["modify_document_assembly"], info.assemble);
      EXPECT_EQ(q["modify_forms"], info.fillForms);
    }
    EXPECT_EQ(0, info.reserved[0]);
  }
  // RC4 40-bit allowing print only: print, fill forms, assemble and
  // high-quality print.
  PdfEngineSecurityInfo info{};
  ASSERT_EQ(1, V_PdfEngineExtractSecurityInformation(ObjectFile("sec_rc4_40_print.pdf"), nullptr, nullptr, &info));
  // Compared as one vector so that a failure prints the whole record. Copying, modifying,
  // annotating and accessibility are denied, and the last 0 is the level.
  EXPECT_EQ((std::vector<int>{1, 1, 0, 0, 0, 1, 1, 0, 0}),
            (std::vector<int>{info.print, info.highQualityPrint, info.copy, info.modify, info.annotate, info.assemble,
                              info.fillForms, info.accessibility, info.level}));
  // No encryption: all allowed, the rest of the record untouched.
  memset(&info, 0x5a, sizeof info);
  ASSERT_EQ(1, V_PdfEngineExtractSecurityInformation(ObjectFile("nav.pdf"), nullptr, nullptr, &info));
  EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1}),
            (std::vector<int>{info.print, info.highQualityPrint, info.copy, info.modify, info.annotate, info.assemble,
                              info.fillForms, info.accessibility}));
  EXPECT_EQ(0x5a, info.reserved[0]);
}

// Calls each operation through the PDFEngine interface and checks one visible effect of it, so
// that a call forwarded to the wrong entry would be noticed.
TEST_F(EngineNavigation, FacadeSlotsForwardToTheEntries) {
  PSEngine* engine = nullptr;
  ASSERT_EQ(1, V_PsEngine_Create(&engine));
  PDFEngine* e = engine;
  PdfEngineList objects{sizeof(PdfEngineList), 0, nullptr};
  EXPECT_EQ(1, e->ExtractObjects(ObjectFile("leadspace.pdf"), nullptr, nullptr, 1, 1, &objects));  // 16
  EXPECT_GT(objects.count, 0);
  // The facade's free methods return a status, and the list they are given must be emptied just as
  // by the C entry.
  EXPECT_EQ(1, e->FreeObjects(&objects));  // 34
  EXPECT_EQ(nullptr, +(objects.items));
  PdfEngineList images{sizeof(PdfEngineList), 0, nullptr}, fonts{sizeof(PdfEngineList), 0, nullptr};
  EXPECT_EQ(1, e->ExtractResources(ObjectFile("formloop.pdf"), nullptr, nullptr, &images, &fonts, 1, 1, nullptr));
  EXPECT_EQ(1, images.count);
  // Takes a copy of the record, because the decoder is handed a writable one and the list is still
  // needed for the free call.
  PdfEngineImageInfo info = *static_cast<PdfEngineImageInfo*>(images.items);
  void* pixels = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(1, e->DecodeImage(ObjectFile("formloop.pdf"), nullptr, nullptr, &info, &pixels, &size, nullptr,
                              nullptr));  // 18
  // Decoded pixels take three bytes each, so 12 bytes are four pixels.
  EXPECT_EQ(12u, size);
  EXPECT_EQ(1, e->FreeImageHandle(pixels));
  EXPECT_EQ(1, e->FreeImages(&images));  // 36
  EXPECT_EQ(1, e->FreeFonts(&fonts));    // 35
  EXPECT_EQ(nullptr, +(fonts.items));
  PdfEngineList marks{sizeof(PdfEngineList), 0, nullptr}, links{sizeof(PdfEngineList), 0, nullptr};
  EXPECT_EQ(1, e->ExtractBookmarksAndLinks(ObjectFile("nav.pdf"), nullptr, nullptr, &marks, &links, 1, -1));  // 15
  EXPECT_EQ(5, marks.count);
  EXPECT_EQ(1, e->FreeBookmarks(&marks));      // 38
  EXPECT_EQ(1, e->FreeInternalLinks(&links));  // 39
  EXPECT_EQ(nullptr, +(marks.items));
  PdfEngineJavaScriptList js{};
  EXPECT_EQ(1, e->ExtractJavaScripts(ObjectFile("nav.pdf"), nullptr, nullptr, &js, 0));  // 14
  EXPECT_EQ(4, js.count);
  EXPECT_EQ(1, e->FreeJavaScripts(&js));  // 41
  EXPECT_EQ(1, e->FreeJavaScripts(nullptr));
  const std::string out = pdf_fixtures::ScratchDir() + "/facade_js.pdf";
  // A null list is valid here and stands for no scripts.
  EXPECT_EQ(1, e->WriteJavaScripts(ObjectFile("nav.pdf"), nullptr, nullptr, out.c_str(), nullptr));  // 31
  PdfEngineList files{sizeof(PdfEngineList), 0, nullptr};
  EXPECT_EQ(1, e->GetEmbeddedFilesInfo(ObjectFile("nav.pdf"), nullptr, nullptr, &files));  // 21
  EXPECT_EQ(2, files.count);
  EXPECT_EQ(1, e->FreeEmbeddedFiles(&files));  // 45
  void* data = nullptr;
  uint64_t bytes = 0;
  EXPECT_EQ(1, e->ExtractEmbeddedFileBuffer(ObjectFile("nav.pdf"), nullptr, nullptr, 1, &data, &bytes));  // 22
  EXPECT_EQ(17u, bytes);
  EXPECT_EQ(1, e->FreeEmbeddedFileData(data));  // 46
  PdfEngineSecurityInfo security{};
  EXPECT_EQ(1, e->ExtractSecurityInformation(ObjectFile("sec_rc4_40_print.pdf"), nullptr, nullptr, &security));  // 26
  EXPECT_EQ(1, security.fillForms);
  // Starts at -1, which is no document type, so that a call that wrote nothing would fail the
  // check.
  int32_t type = -1;
  EXPECT_EQ(1, e->GetDocumentType(ObjectFile("scan.pdf"), nullptr, nullptr, 0, 0, &type));  // 49
  EXPECT_EQ(1, type);
  int32_t count = -1;
  EXPECT_EQ(1, e->GetImageCount(ObjectFile("objects10001.pdf"), 1, 0, 5, &count));  // 64
  // The document has 30 images on its first two pages, so 5 is the limit passed in and not the
  // true total.
  EXPECT_EQ(5, count);
  const std::string svg = pdf_fixtures::ScratchDir() + "/facade.svg";
  EXPECT_EQ(1, e->SvgConvert(ObjectFile("eleven.pdf"), 1, nullptr, nullptr, svg.c_str(), 0, 72, 72, 0, nullptr));  // 7
  // The engine goes last, since e points to the same object.
  EXPECT_EQ(1, V_PsEngine_Destroy(engine));
}

// Needs no document and therefore no fixture: the list is built by hand to show which words of a
// record are released.
TEST(EngineToolsList, FreeHyperlinkTextsKeepsTheArray) {
  // Each record is seven 64-bit words, with words 1 and 6 holding pointers to texts. The array is
  // on the stack, so releasing it along with the texts would be an error.
  uint64_t items[2][7] = {};
  items[0][1] = reinterpret_cast<uintptr_t>(V_LocalAllocInit(1, 8, VK_SRC));
  items[0][6] = reinterpret_cast<uintptr_t>(V_LocalAllocInit(1, 8, VK_SRC));
  // This record has no text in word 1, so a null pointer has to be passed over.
  items[1][6] = reinterpret_cast<uintptr_t>(V_LocalAllocInit(1, 8, VK_SRC));
  // A word that is no pointer to a text must come through unchanged.
  items[1][3] = 77;
  PdfEngineHyperlinkList list{sizeof list, 2, items};
  free_hyperlink_texts(&list);
  EXPECT_EQ(0u, items[0][1]);
  EXPECT_EQ(0u, items[0][6]);
  EXPECT_EQ(0u, items[1][6]);
  EXPECT_EQ(77u, items[1][3]);
  EXPECT_EQ(items, +(list.items));
  EXPECT_EQ(2, list.count);
  free_hyperlink_texts(&list);  // each text freed once
  // With a count of 0 the records must not be touched even though items is set.
  PdfEngineHyperlinkList none{sizeof none, 0, items};
  free_hyperlink_texts(&none);
  free_hyperlink_texts(nullptr);
}

}  // namespace engine_navigation_test
