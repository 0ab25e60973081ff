// The XLS compound-file reader: the workbook-stream copy equals
// python3-olefile's reading of files written by LibreOffice and by our
// fixture writer (DIFAT chain, the mini-stream cutoff, "Book", names in
// another case, a stream after a freed mini sector), and damaged files end
// in a negative status with the temporary copy deleted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CfbTestSupport.h"
#include "MultiRedirectIO.h"
#include "Workbook.h"
#include "XlsCFile.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

// An empty name gives the directory with its slash at the end; SetUpTestSuite relies on that to
// build the script's path.
std::string XlsFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

// One read of the whole file: byte-wise iterators crawl in the unoptimised
// test code over the streams of many megabytes.
Bytes LoadBytes(const std::string& path) {
  // Opened at the end, so tellg gives the size. A missing file and a short read both return empty
  // bytes, which then differ from any stream that is not empty.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Bytes();
  const std::streamoff size = in.tellg();
  Bytes out(size > 0 ? static_cast<size_t>(size) : 0);
  in.seekg(0);
  if (!out.empty() && !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size())))
    return Bytes();
  return out;
}

// Resident kB of the mapping that holds address, from /proc/self/smaps (-1
// when no mapping holds it).
long ResidentKb(const void* address) {
  std::ifstream in("/proc/self/smaps");
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    unsigned long from = 0, to = 0;
    // A mapping's first line, such as "7f00-7f10 r--p 0000 08:01", has its first space before its
    // first colon; a field line such as "Rss: 4 kB" has them the other way round. The end address
    // is not part of the mapping, hence at < to.
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(':') > line.find(' ')) {
      inside = at >= from && at < to;
      continue;
    }
    long kb = 0;
    // Rss is taken only while inside is set, so the figure belongs to the mapping last matched and
    // not to one listed before it.
    if (inside && std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) return kb;
  }
  return -1;
}

// One call's reader over an open handle, with the call's redirection.
struct CFileRun {
  // The handle is borrowed: Close leaves it to the test, which closes it after the run has ended.
  // The check is an EXPECT because a constructor cannot use the ASSERT macros.
  explicit CFileRun(VKRHANDLE handle) {
    EXPECT_EQ(io.Start(), VK_SUCCESS);
    workbook.input = handle;
    workbook.redirect = &io;
  }
  // Tests also call Close themselves to look for the temporary file afterwards, so XlsCFile_Close
  // has to accept a workbook that is already closed.
  ~CFileRun() { Close(); }
  int Open() {
    const int status = XlsCFile_Open(&workbook);
    // Taken whatever the status and before Close, so that a test can check that the file is gone
    // after a failed open as well.
    tempPath = workbook.cfile.tempPath;
    return status;
  }
  Bytes Copy() {
    // Reads through the copy's own handle and moves its position. The stream need not start at 0
    // in that file, hence the seek to base.
    const XlsStreamCopy& copy = workbook.cfile.workbookStream;
    Bytes out(static_cast<size_t>(copy.length));
    V_RedirectedSeek(copy.handle, copy.base, VK_SEEK_SET);
    const int32_t n = V_RedirectedRead(copy.handle, out.data(), static_cast<int32_t>(out.size()));
    EXPECT_EQ(n, static_cast<int32_t>(out.size()));
    return out;
  }
  // The copy as its in-memory view gives it: mapped, or read when the
  // temporary file cannot be mapped (no redirection of ours).
  Bytes View(bool mapped) {
    // Hiding the redirection for the one call forces the read path. It is put back at once, so a
    // failed check below cannot leave the workbook without it.
    MultiRedirectIO* kept = workbook.redirect;
    if (!mapped) workbook.redirect = nullptr;
    XlsStreamView view;
    const int status = XlsCFile_ViewStream(&workbook, workbook.cfile.workbookStream, &view);
    workbook.redirect = kept;
    EXPECT_EQ(status, VK_SUCCESS);
    EXPECT_EQ(view.view != nullptr, mapped);
    // The bytes are copied out first, because ReleaseView ends the view and must leave its pointer
    // null.
    Bytes out(view.bytes, view.bytes + view.length);
    XlsCFile_ReleaseView(&view);
    EXPECT_EQ(view.bytes, nullptr);
    return out;
  }
  void Close() { XlsCFile_Close(&workbook); }
  // Declared before workbook and therefore destroyed after it, since workbook.redirect points
  // here.
  MultiRedirectIO io;
  XlsWorkbook workbook;
  std::string tempPath;
};

// The damaged-free cases are generated once for the suite and shared by its tests through dir_;
// the tests only read them.
class XlsCFileCases : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = TempPath("xls_cfile_cases");
    const char* python = std::getenv("VK_PYTHON");
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    ASSERT_NE(scripts, nullptr);
    // The script gets the helper directory, the output directory and three real workbooks. For
    // each case a NAME.stream file with the expected bytes is read back from dir_. The single
    // quotes let paths contain spaces, but not a quote of their own.
    const std::string command = std::string(python ? python : "/usr/bin/python3") + " '" + XlsFixture("") +
                                "../make_cfile_cases.py' '" + scripts + "' '" + dir_ + "' '" +
                                XlsFixture("globals.xls") + "' '" + XlsFixture("globals_biff5.xls") + "' '" +
                                XlsFixture("globals_xlwt.xls") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  static std::string dir_;
};
std::string XlsCFileCases::dir_;

// A load gives back the pages of records it has read: the mapped view's pages
// leave the process and the same bytes come back from the file; a read copy
// keeps its bytes.
TEST_F(XlsCFileCases, DroppedViewPagesLeaveTheProcessAndReadTheSameAgain) {
  for (const char* name : {"big.cfb", "globals_xlwt.xls"}) {
    // Names with .cfb were generated into dir_; the others are fixtures from the source tree.
    const bool ours = std::string(name).find(".cfb") != std::string::npos;
    const VKRHANDLE handle = V_RedirectedOpenA((ours ? dir_ + "/" + name : XlsFixture(name)).c_str(), 0, 0);
    ASSERT_NE(handle, VK_INVALID_RHANDLE) << name;
    {
      // The inner scope ends the run, and with it the workbook that uses the handle, before the
      // handle is closed.
      CFileRun run(handle);
      ASSERT_EQ(run.Open(), VK_SUCCESS) << name;
      const Bytes stream = run.Copy();
      // More than two pages of 4 KB, so there is something to drop.
      ASSERT_GT(stream.size(), 8192u) << name;
      for (const bool mapped : {true, false}) {
        MultiRedirectIO* kept = run.workbook.redirect;
        if (!mapped) run.workbook.redirect = nullptr;
        XlsStreamView view;
        ASSERT_EQ(XlsCFile_ViewStream(&run.workbook, run.workbook.cfile.workbookStream, &view), VK_SUCCESS);
        run.workbook.redirect = kept;
        ASSERT_EQ(view.view != nullptr, mapped) << name;
        // Comparing touches every byte, which brings the mapped pages into memory; the resident
        // size checked next is therefore above 0.
        EXPECT_EQ(Bytes(view.bytes, view.bytes + view.length), stream) << name;
        if (mapped) {
          EXPECT_GT(ResidentKb(view.bytes), 0) << name;
        }
        XlsCFile_DropViewPages(&view);
        if (mapped) {
          // Must be measured before the next comparison, which reads the pages back in from the
          // file.
          EXPECT_EQ(ResidentKb(view.bytes), 0) << name;
        }
        EXPECT_EQ(Bytes(view.bytes, view.bytes + view.length), stream) << name << (mapped ? " (mapped)" : " (read)");
        XlsCFile_ReleaseView(&view);
      }
      run.Close();
    }
    V_RedirectedClose(handle);
  }
}

TEST_F(XlsCFileCases, WorkbookStreamCopyEqualsOlefile) {
  // For files of ours and real ones alike, the same stream is compared as a plain copy, as a
  // mapped view and as a read view.
  const char* cases[] = {"big.cfb", "below.cfb", "at.cfb", "upper.cfb", "book.cfb", "freed.cfb",
                         "globals.xls", "globals_xlwt.xls", "globals_biff5.xls"};
  for (const char* name : cases) {
    const bool ours = std::string(name).find(".cfb") != std::string::npos;
    const std::string path = ours ? dir_ + "/" + name : XlsFixture(name);
    const VKRHANDLE handle = V_RedirectedOpenA(path.c_str(), 0, 0);
    ASSERT_NE(handle, VK_INVALID_RHANDLE) << name;
    {
      CFileRun run(handle);
      ASSERT_EQ(run.Open(), VK_SUCCESS) << name;
      const Bytes stream = LoadBytes(dir_ + "/" + name + ".stream");
      EXPECT_EQ(run.Copy(), stream) << name;
      EXPECT_EQ(run.View(true), stream) << name << " (mapped)";
      EXPECT_EQ(run.View(false), stream) << name << " (read)";
      run.Close();
      // The path was saved by Open; after Close the file itself must no longer exist.
      EXPECT_NE(access(run.tempPath.c_str(), F_OK), 0) << name << ": temporary copy left behind";
      // The fallback over the shared compound-file reader makes the same copy.
      ASSERT_EQ(run.workbook.CopyWorkbookStream(), VK_SUCCESS) << name;
      // The fallback does not go through Open, so the path has to be taken again here for the
      // check after the second Close.
      run.tempPath = run.workbook.cfile.tempPath;
      EXPECT_EQ(run.Copy(), stream) << name << " (fallback)";
      EXPECT_EQ(run.View(true), stream) << name << " (fallback, mapped)";
      run.Close();
      EXPECT_NE(access(run.tempPath.c_str(), F_OK), 0) << name << ": fallback copy left behind";
    }
    V_RedirectedClose(handle);
  }
  // No copy, no view.
  XlsCFile_DropViewPages(nullptr);
  XlsWorkbook workbook;
  XlsStreamView view;
  // A default-constructed copy is a format error and a null workbook an invalid parameter; the
  // view's bytes stay null after the first. Dropping or releasing a null view does nothing.
  EXPECT_EQ(XlsCFile_ViewStream(&workbook, XlsStreamCopy(), &view), VK_ERR_FORMAT);
  EXPECT_EQ(view.bytes, nullptr);
  EXPECT_EQ(XlsCFile_ViewStream(nullptr, XlsStreamCopy(), &view), VK_ERR_INVALID_PARAMETER);
  XlsCFile_ReleaseView(nullptr);
}

// ---- Damaged files -------------------------------------------------------------------

void PutLe32At(Bytes& b, uint64_t at, uint32_t v) {
  // Low byte first, as compound files store numbers. The caller has to make sure that at + 3 lies
  // inside the file.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The lambdas capture nothing, which is what lets them convert to a plain function pointer.
struct DamageCase {
  const char* label;
  bool smallWorkbook;  // in the mini stream
  void (*damage)(SyntheticCfb& layout, Bytes& file);
};

// A directory entry keeps its start sector at byte 116 and its stream size at byte 120.
uint32_t StartOf(SyntheticCfb& layout, const Bytes& file, const char* name) {
  return GetLe32(file, layout.EntryOffset(name) + 116);
}

// A 512-byte FAT sector holds 128 entries of 4 bytes: sector 130 is entry 2 of the second FAT
// sector, at byte 8.
uint64_t FatEntry(SyntheticCfb& layout, uint32_t sector) {
  return layout.SectorOffset(layout.fat_sectors[sector / 128]) + (sector % 128) * 4;
}

TEST(XlsCFileDamage, EndsInANegativeStatusAndDeletesTheCopy) {
  // Each case breaks one thing in an otherwise whole file. Bytes 68, 72 and 76 of a directory
  // entry are its left sibling, right sibling and child; header byte 30 is the sector shift, 9 for
  // 512 bytes, and byte 44 the number of FAT sectors. In the oversized case the entry claims 9000
  // bytes, while a chain for 5000 has ten sectors, 5120 bytes.
  const DamageCase cases[] = {
      {"FAT chain made cyclic", false,
       [](SyntheticCfb& l, Bytes& f) {
         const uint32_t s = StartOf(l, f, "Workbook");
         // The 5000-byte stream needs ten sectors, so an entry two after the start lies inside the
         // chain. Following it leads back to the start and never to an end mark.
         PutLe32At(f, FatEntry(l, s + 2), s);
       }},
      {"directory chain made cyclic", false,
       [](SyntheticCfb& l, Bytes& f) { PutLe32At(f, FatEntry(l, l.dir_chain.back()), l.dir_chain.front()); }},
      {"mini FAT chain made cyclic", true,
       [](SyntheticCfb& l, Bytes& f) {
         const uint32_t s = StartOf(l, f, "Workbook");
         // Header byte 60 gives the first sector of the mini FAT. The stream's 900 bytes take 15
         // mini sectors of 64 bytes, so entry s + 1 is in mid-chain.
         const uint32_t miniFat = GetLe32(f, 60);
         PutLe32At(f, l.SectorOffset(miniFat) + (s + 1) * 4, s);
       }},
      {"free entry inside a mini chain", true,
       [](SyntheticCfb& l, Bytes& f) {
         const uint32_t s = StartOf(l, f, "Workbook");
         // 0xFFFFFFFF marks a free sector, so the chain breaks after its first mini sector instead
         // of ending properly.
         PutLe32At(f, l.SectorOffset(GetLe32(f, 60)) + s * 4, 0xFFFFFFFFu);
       }},
      {"sibling loop", false,
       [](SyntheticCfb& l, Bytes& f) {
         const uint64_t e = l.EntryOffset("Workbook");
         // Both siblings now lead to the root's child, the top of the tree, so a walk that does
         // not watch for repeats goes round for ever.
         PutLe32At(f, e + 68, GetLe32(f, l.EntryOffset("Root Entry") + 76));
         PutLe32At(f, e + 72, GetLe32(f, l.EntryOffset("Root Entry") + 76));
       }},
      {"0xFFFFFFFF FAT sectors", false, [](SyntheticCfb&, Bytes& f) { PutLe32At(f, 44, 0xFFFFFFFFu); }},
      {"4 GB root stream", false,
       [](SyntheticCfb& l, Bytes& f) { PutLe32At(f, l.EntryOffset("Root Entry") + 120, 0xFFFFFFFFu); }},
      {"sector shift 30", false, [](SyntheticCfb&, Bytes& f) { f[30] = 30; }},
      {"sector shift 7", false, [](SyntheticCfb&, Bytes& f) { f[30] = 7; }},
      {"FAT sector index beyond the count", false,
       [](SyntheticCfb& l, Bytes& f) { PutLe32At(f, l.EntryOffset("Workbook") + 116, 0x00FFFFF0u); }},
      {"stream larger than its chain", false,
       [](SyntheticCfb& l, Bytes& f) { PutLe32At(f, l.EntryOffset("Workbook") + 120, 9000); }},
      {"no workbook stream", false,
       [](SyntheticCfb& l, Bytes& f) {
         // Changing the first letter of both names leaves "Xorkbook" and "Yther", so neither
         // matches a workbook stream name.
         f[l.EntryOffset("Workbook")] = 'X';
         f[l.EntryOffset("Other")] = 'Y';
       }},
  };
  for (const DamageCase& c : cases) {
    SyntheticCfb layout(9);
    // 900 bytes fall below the 4096-byte cutoff and go to the mini stream; 5000 bytes get ordinary
    // sectors.
    Bytes file = layout.Build({SynthNode{"Workbook", false, PatternBytes(c.smallWorkbook ? 900 : 5000, 3), {}},
                               SynthNode{"Other", false, PatternBytes(100, 4), {}}});
    c.damage(layout, file);
    MemoryFile memory(file);
    CFileRun run(memory.handle());
    EXPECT_LT(run.Open(), 0) << c.label;
    run.Close();
    // Empty when the open failed before a temporary file was made; then there is nothing to look
    // for.
    if (!run.tempPath.empty()) {
      EXPECT_NE(access(run.tempPath.c_str(), F_OK), 0) << c.label;
    }
  }
}

TEST(XlsCFileDamage, TruncationAtEveryFewHundredBytes) {
  SyntheticCfb layout(9);
  const Bytes file = layout.Build({SynthNode{"Workbook", false, PatternBytes(6000, 5), {}},
                                   SynthNode{"Small", false, PatternBytes(700, 6), {}}});
  // Steps of 256 cut both at sector borders and in the middle of 512-byte sectors. The first file
  // is empty, and the full length is left to the check after the loop.
  for (size_t cut = 0; cut < file.size(); cut += 256) {
    MemoryFile memory(Bytes(file.begin(), file.begin() + static_cast<long>(cut)));
    CFileRun run(memory.handle());
    // A cut that leaves every needed byte may open; it never gives other bytes.
    const int status = run.Open();
    if (status == VK_SUCCESS) {
      EXPECT_EQ(run.Copy(), PatternBytes(6000, 5)) << "cut at " << cut;
      // An open may succeed only when less than the last 1024 bytes are missing.
      EXPECT_GT(cut, file.size() - 1024) << "cut at " << cut;
    } else {
      EXPECT_LT(status, 0) << "cut at " << cut;
    }
  }
  // Shows that the failures above come from the cuts and not from the layout itself.
  MemoryFile whole(file);
  CFileRun run(whole.handle());
  EXPECT_EQ(run.Open(), VK_SUCCESS);
  EXPECT_EQ(run.Copy(), PatternBytes(6000, 5));
}

// Any negative value would do as a stop; -77 is easy to recognise when it comes back.
int StopAtFirst(int32_t, void* user) {
  ++*static_cast<int*>(user);
  return -77;
}

TEST(XlsCFileDamage, StatusCallbackStopsTheRead) {
  SyntheticCfb layout(9);
  MemoryFile memory(layout.Build({SynthNode{"Workbook", false, PatternBytes(6000, 5), {}}}));
  int calls = 0;
  StatusCallbackRecord record{};
  record.Callback = StopAtFirst;
  record.UserData = &calls;
  CFileRun run(memory.handle());
  run.workbook.status = &record;
  // Open must return the callback's own status rather than one of its own, and must not call it
  // again after the stop.
  EXPECT_EQ(run.Open(), -77);
  EXPECT_EQ(calls, 1);
}

}  // namespace
