// The metadata exports judged by independent tools: rdjpgcom and wrjpgcom
// for comments, exiftool for tags, markers and compaction, djpeg for the
// image staying the same.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CMP/CmpFilter.h"
#include "CMP/CmpSave.h"
#include "CmpLoadRecord.h"
#include "Meta/CmpMetaRecords.h"
#include "TifCom/TifComIfd.h"

namespace {

// Runs the command through popen, so /bin/sh interprets it and callers may use pipes, quotes and
// redirections. Stdout is returned and stderr is not, unless the command adds 2>&1. The exit
// status is dropped: a tool that fails shows up as empty or short text, just as a failing popen
// does, and the comparison in the test has to notice it.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  // Appending by count rather than as a C string keeps NUL bytes, which DjpegRgb needs because it
  // receives a binary pixel stream through here.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
    out.append(buf, n);
  pclose(p);
  return out;
}

// A file that cannot be opened gives an empty vector and no error, so tests that depend on the
// content compare it with something known to be non-empty or assert on its size first.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// One set of generated sample files shared by the tests of this process. The first Get() runs the
// script, and the static object's destructor removes the folder when the process exits normally.
class MetaFixtures {
 public:
  // The function-local static delays the script until the first test's SetUp asks for it, and the
  // language guarantees that it is constructed once even if several threads arrive together.
  static MetaFixtures& Get() {
    static MetaFixtures f;
    return f;
  }
  bool ok = false;
  std::string dir;
  ~MetaFixtures() {
    if (!dir.empty())
      system(("rm -rf '" + dir + "'").c_str());
  }

 private:
  // The three environment variables let a build choose the script folder, the interpreter and the
  // temporary folder; each has a fallback. The process id in the folder name keeps test runs that
  // go on at the same time apart.
  MetaFixtures() {
    const char* scripts = getenv("VK_FIXTURE_SCRIPTS");
    const char* python = getenv("VK_PYTHON");
    const char* tmp = getenv("TMPDIR");
    // Set before the script runs and kept even if it fails, so the destructor also clears away a
    // half-made set.
    dir = std::string(tmp ? tmp : "/tmp") + "/vk_jpeg_meta_" + std::to_string(getpid());
    std::string cmd = std::string(python ? python : "/usr/bin/python3") + " " +
                      (scripts ? scripts : "scripts/fixtures") + "/make_jpeg_meta_fixtures.py '" + dir + "' 2>&1";
    // Zero means that the script ran and exited with 0. Any other outcome leaves ok false, and
    // SetUp then skips the tests rather than letting them fail on absent samples.
    ok = system(cmd.c_str()) == 0;
  }
};

// A scratch folder for one test, removed however the test ends.
class Scratch {
 public:
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and afterwards
  // that same string is the folder's name. If it fails, dir_ is empty and the destructor runs no
  // command.
  Scratch() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/vk_meta_XXXXXX";
    dir_ = mkdtemp(&pattern[0]) ? pattern : "";
  }
  // Write permission is given back first because rm cannot remove entries from a folder that its
  // owner may not write to.
  ~Scratch() {
    if (!dir_.empty())
      system(("chmod -R u+w '" + dir_ + "'; rm -rf '" + dir_ + "'").c_str());
  }
  // A copy of a fixture in the scratch folder.
  std::string Copy(const std::string& fixture, const std::string& as = "") {
    // With no second argument the copy keeps the fixture's name, so copying the same fixture twice
    // in one test overwrites the first copy and does not raise Count().
    std::string to = dir_ + "/" + (as.empty() ? fixture : as);
    system(("cp '" + MetaFixtures::Get().dir + "/" + fixture + "' '" + to + "'").c_str());
    return to;
  }
  const std::string& dir() const { return dir_; }
  // Files in the folder (to see that no temporary is left).
  size_t Count() const { return Shell("ls -A '" + dir_ + "' | wc -l").empty() ? 0 : std::stoul(Shell("ls -A '" + dir_ + "' | wc -l")); }

 private:
  std::string dir_;
};

// GoogleTest builds a new object of this class for each test, so each one starts with its own
// empty scratch folder. The exact numbers that tests expect from Count() rely on that.
class CmpMetadata : public ::testing::Test {
 protected:
  // A skip issued in SetUp also keeps the test body from running, so the bodies may take the
  // fixtures as present.
  void SetUp() override {
    if (!MetaFixtures::Get().ok)
      GTEST_SKIP() << "fixture script failed (cjpeg, wrjpgcom, exiftool needed)";
  }
  // A checksum of the decoded pixels, not of the file. Metadata edits change the file's bytes but
  // must leave this value alone; naming the integer DCT makes both decodes use the same
  // arithmetic.
  std::string Djpeg(const std::string& path) { return Shell("djpeg -dct int '" + path + "' | md5sum"); }
  // With -raw the comment bytes come out unescaped, followed by a line end, which is why the
  // expected strings in the tests carry a trailing newline.
  std::string Rdjpgcom(const std::string& path) { return Shell("rdjpgcom -raw '" + path + "'"); }
  Scratch scratch;
};

// A comment array that owns its texts.
struct Comments {
  // Entries that are not set keep a null text and length 0, which is how a test passes an array
  // that asks for no change. The set ones point into texts of this same object, so a copy of the
  // struct would still point at the original's strings; it is passed by reference for that reason.
  CmpCommentEntry entries[CMP_COMMENT_COUNT] = {};
  std::string texts[CMP_COMMENT_COUNT];
  // The text is stored first and the pointer taken from the stored copy, so the caller's string
  // may go away afterwards. Setting the same number again refreshes both pointer and length.
  void Set(int n, const std::string& text) {
    texts[n] = text;
    entries[n].Text = texts[n].c_str();
    entries[n].Length = static_cast<uint32_t>(texts[n].size());
  }
};

// Returns the export's own status, 1 for success. The marker list is optional; a null one leaves
// the comment array as the sole source of changes.
int SetComment(const std::string& path, Comments& c, const uint8_t* list = nullptr) {
  CmpSetCommentRecord r = {};
  r.FileName = path.c_str();
  r.Comments = c.entries;
  r.MarkerList = list;
  return fltSetCommentCMP(&r);
}

// Whether a comment write under a file-size limit of `bytes` (a disk that
// fills part way) answers -5; run in a child so the limit stays there.
bool SetCommentReportsFullDisk(const std::string& path, rlim_t bytes) {
  pid_t child = fork();
  if (child < 0)
    return false;
  if (child == 0) {
    // Going over RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignored, it
    // lets the write call fail with an error instead, which the export can then turn into its
    // status.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    Comments com;
    com.Set(CMP_COMMENT_JPEG, "cannot be written");
    // _exit skips static destructors. An ordinary exit here would run the destructor of
    // MetaFixtures in the child and delete the sample files that the parent still needs. Exit code
    // 0 stands for the expected -5.
    _exit(SetComment(path, com) == -5 ? 0 : 1);
  }
  int status = 0;
  // WIFEXITED is tested before the code is read, so a child that was ended by a signal counts as a
  // failure and not as exit code 0.
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Returns the status together with the text. A positive status is the text's length, 0 means there
// is no such comment, and a negative one is an error; in the last two cases the string is empty.
// The buffer exceeds 65,533 bytes, the longest text that one COM segment can hold with its 16-bit
// length.
std::pair<int, std::string> GetComment(const std::string& path, int number) {
  char buf[70000];
  CmpCommentRecord r = {};
  r.FileName = path.c_str();
  r.CommentNumber = number;
  r.Buffer = buf;
  r.BufferSize = sizeof buf;
  int status = fltCommentCMP(&r);
  return {status, status > 0 ? std::string(buf, status) : std::string()};
}

TEST_F(CmpMetadata, ReadsTheLastOfTwoWrjpgcomComments) {
  auto got = GetComment(MetaFixtures::Get().dir + "/two_com.jpg", CMP_COMMENT_JPEG);
  // The status is the length of the text: "second comment" has 14 characters.
  EXPECT_EQ(got.first, 14);
  EXPECT_EQ(got.second, "second comment");
  // No COM: the preset status 0, an empty result.
  EXPECT_EQ(GetComment(MetaFixtures::Get().dir + "/bare.jpg", CMP_COMMENT_JPEG).first, 0);
}

TEST_F(CmpMetadata, SetCommentIsWhatRdjpgcomPrintsAndTheImageStays) {
  // The long text needs a length field of 65,531 + 2 = 65,533, close to the 65,535 that 16 bits
  // can express, so it exercises both length bytes near their top.
  struct Case {
    const char* fixture;
    std::string text;
  } cases[] = {{"bare.jpg", "A comment set here"}, {"two_com.jpg", "replaced"}, {"exif.jpg", std::string(65531, 'x')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::string path = scratch.Copy(c.fixture);
    std::string before = Djpeg(path);
    size_t size = ReadFile(path).size();
    // Taken before the edit because the size check below holds just for files without a comment.
    // There the file grows by two marker bytes, two length bytes and the text: 18 + 4 = 22 bytes
    // for "A comment set here". Where an old comment is replaced, its bytes go as well.
    std::string oldComments = Rdjpgcom(path);
    Comments com;
    com.Set(CMP_COMMENT_JPEG, c.text);
    ASSERT_EQ(SetComment(path, com), 1);
    EXPECT_EQ(Rdjpgcom(path), c.text + "\n");
    EXPECT_EQ(Djpeg(path), before);
    if (oldComments.empty())
      EXPECT_EQ(ReadFile(path).size(), size + c.text.size() + 4);
    EXPECT_EQ(GetComment(path, CMP_COMMENT_JPEG).second, c.text);
  }
  EXPECT_EQ(scratch.Count(), 3u);  // no temporary left beside
  // Through a link: the file it names takes the comment, the link stays.
  std::string target = scratch.dir() + "/bare.jpg", link = scratch.dir() + "/link.jpg";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  Comments com;
  com.Set(CMP_COMMENT_JPEG, "through a link");
  ASSERT_EQ(SetComment(link, com), 1);
  // lstat describes the link itself, while stat would follow it. An edit that renamed its finished
  // copy over the link's name would leave a regular file there, and the S_ISLNK check would catch
  // that.
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Rdjpgcom(target), "through a link\n");
}

TEST_F(CmpMetadata, TwoCommentsBecomeOneInTheFirstsPlace) {
  std::string path = scratch.Copy("two_com.jpg");
  Comments com;
  com.Set(CMP_COMMENT_JPEG, "only");
  ASSERT_EQ(SetComment(path, com), 1);
  // Reduces exiftool's walk to the segment names in file order on one line, each followed by a
  // space, for example "APP0 COM DQT ".
  std::string walk = Shell("exiftool -v '" + path + "' | grep '^JPEG' | cut -d' ' -f2 | tr '\\n' ' '");
  std::string original = Shell("exiftool -v '" + MetaFixtures::Get().dir + "/two_com.jpg' | grep '^JPEG' | cut -d' ' -f2 | tr '\\n' ' '");
  size_t first = original.find("COM ");
  ASSERT_NE(first, std::string::npos);
  // The expected walk is the original with its second COM cut out. From "APP0 COM COM DQT " the
  // pieces are "APP0 ", then "COM ", then what follows the second "COM " (4 characters), giving
  // "APP0 COM DQT ".
  EXPECT_EQ(walk, original.substr(0, first) + "COM " + original.substr(original.find("COM ", first + 1) + 4));
}

TEST_F(CmpMetadata, DeleteRemovesTheSegmentAndNothingElse) {
  std::string path = scratch.Copy("bare.jpg");
  std::vector<uint8_t> bare = ReadFile(path);
  std::string comment = "to be removed";
  std::string withComment = scratch.dir() + "/with.jpg";
  // wrjpgcom inserts a segment and copies the rest, so deleting that segment again must bring back
  // the bare file byte for byte. This makes the bare bytes an exact expected result that does not
  // come from the code under test.
  system(("wrjpgcom -comment '" + comment + "' '" + path + "' > '" + withComment + "'").c_str());
  std::string before = Djpeg(withComment);
  CmpCommentRecord r = {};
  r.FileName = withComment.c_str();
  r.CommentNumber = CMP_COMMENT_JPEG;
  ASSERT_EQ(fltDeleteCommentCMP(&r), 1);
  EXPECT_EQ(ReadFile(withComment), bare);  // shorter by exactly the segment
  EXPECT_EQ(Djpeg(withComment), before);
  EXPECT_EQ(Rdjpgcom(withComment), "");
  // Nothing left to delete.
  EXPECT_EQ(fltDeleteCommentCMP(&r), -16);
}

TEST_F(CmpMetadata, IptcAndExifCommentsReadAndRemove) {
  std::string path = scratch.Copy("exif.jpg");
  EXPECT_EQ(GetComment(path, 222).second, "A caption");  // IPTC 2:120
  EXPECT_EQ(GetComment(path, 191).second, "alpha");      // IPTC 2:25, the first keyword
  EXPECT_EQ(GetComment(path, 6).second, "VorkCam");      // Make
  // -404 is the answer for a number whose item the file does not hold. It differs from the JPEG
  // comment, where absence is reported as 0.
  EXPECT_EQ(GetComment(path, 200).first, -404);
  CmpCommentRecord r = {};
  r.FileName = path.c_str();
  r.CommentNumber = 222;
  ASSERT_EQ(fltDeleteCommentCMP(&r), 1);
  EXPECT_EQ(Shell("exiftool -s3 -IPTC:Caption-Abstract '" + path + "'"), "");
  // Removing the caption rewrites the IPTC data, so the keywords are checked too: both must
  // survive, in order.
  EXPECT_EQ(Shell("exiftool -s3 -sep , -IPTC:Keywords '" + path + "'"), "alpha,beta\n");
  Comments com;
  // Number 0 ends up as the Exif Artist tag of IFD0, as exiftool shows below. Make is read again
  // afterwards because adding a tag rewrites the block in which it lives.
  com.Set(0, "An Artist");
  ASSERT_EQ(SetComment(path, com), 1);
  EXPECT_EQ(Shell("exiftool -s3 -IFD0:Artist '" + path + "'"), "An Artist\n");
  EXPECT_EQ(Shell("exiftool -s3 -IFD0:Make '" + path + "'"), "VorkCam\n");
}

TEST_F(CmpMetadata, FailedEditLeavesTheFileAsItWas) {
  // A child whose files may not grow beyond 1,000 bytes: writing the edited
  // copy fails half way, as on a full disk.
  std::string path = scratch.Copy("two_com.jpg");
  std::vector<uint8_t> before = ReadFile(path);
  // The file must be larger than the limit used next; otherwise the edited copy could fit within
  // it and no write would fail.
  ASSERT_GT(before.size(), 1000u);
  EXPECT_TRUE(SetCommentReportsFullDisk(path, 1000));  // the write failure, reported
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(scratch.Count(), 1u);  // no partial copy beside it
}

// Collects the segments as text such as "APP0 (14) COM (5) ". The default stopAt of -1 equals no
// marker code, so the walk runs to its end unless a test sets it.
struct MarkerLog {
  std::string walk;
  int stopAt = -1;
};

// Callback for fltGetMarkersCMP. The number after APP is the marker minus 0xE0, so 0xE1 gives
// "APP1 (length) ", where length counts the payload without the two length bytes. Returning 0 goes
// on to the next segment; -2 ends the walk and comes back as the result of the export, which the
// test checks.
int LogMarker(int32_t marker, uint32_t length, const uint8_t*, void* user, void*) {
  MarkerLog* log = static_cast<MarkerLog*>(user);
  char name[32];
  snprintf(name, sizeof name, marker == 0xFE ? "COM (%u) " : "APP%d (%u) ", marker == 0xFE ? length : marker - 0xE0,
           length);
  if (marker == 0xFE)
    snprintf(name, sizeof name, "COM (%u) ", length);
  log->walk += name;
  return marker == log->stopAt ? -2 : 0;
}

TEST_F(CmpMetadata, MarkersAreTheSegmentsExiftoolWalks) {
  for (const char* name : {"exif.jpg", "two_com.jpg", "exif_thumb.jpg", "ps_thumb.jpg"}) {
    SCOPED_TRACE(name);
    std::string path = MetaFixtures::Get().dir + "/" + name;
    // The sed expression rewrites exiftool's lines into the form LogMarker produces and drops
    // those that are neither APPn nor COM, such as the quantization tables. Equality therefore
    // covers the order, the kind and the payload length of the reported segments.
    std::string expected = Shell("exiftool -v '" + path +
                               "' | sed -n 's/^JPEG \\(APP[0-9]*\\|COM\\) (\\([0-9]*\\) bytes):/\\1 (\\2)/p' | tr '\\n' ' '");
    MarkerLog log;
    CmpMarkerRecord r = {path.c_str(), LogMarker, &log};
    EXPECT_EQ(fltGetMarkersCMP(&r), 1);
    EXPECT_EQ(log.walk, expected);
    MarkerLog stop;
    // 0xE0 is APP0, so this half of the test depends on each of the four fixtures having an APP0
    // segment.
    stop.stopAt = 0xE0;
    CmpMarkerRecord s = {path.c_str(), LogMarker, &stop};
    EXPECT_EQ(fltGetMarkersCMP(&s), -2);
  }
  // A file that cannot be opened and a null record have different codes, -14 and -13.
  CmpMarkerRecord missing = {"/nonexistent/x.jpg", LogMarker, nullptr};
  EXPECT_EQ(fltGetMarkersCMP(&missing), -14);
  EXPECT_EQ(fltGetMarkersCMP(nullptr), -13);
}

TEST_F(CmpMetadata, MarkerListGoesInFrontOfTheTables) {
  std::string path = scratch.Copy("bare.jpg");
  std::string before = Djpeg(path);
  // Two complete segments in one run of 14 bytes: APP5 with length 6 (the length field itself plus
  // "abcd") and COM with length 4 (plus "hi").
  const uint8_t segments[] = {0xFF, 0xE5, 0x00, 0x06, 'a', 'b', 'c', 'd', 0xFF, 0xFE, 0x00, 0x04, 'h', 'i'};
  // A marker list begins with 8 bytes: the tag "VMRK" and the number of segment bytes that follow,
  // here 14, in the host's byte order. The segments come straight after it.
  std::vector<uint8_t> list(8);
  memcpy(list.data(), "VMRK", 4);
  uint32_t size = sizeof segments;
  memcpy(list.data() + 4, &size, 4);
  list.insert(list.end(), segments, segments + sizeof segments);
  // No comment text is set, so what changes in the file comes from the list alone.
  Comments none;
  ASSERT_EQ(SetComment(path, none, list.data()), 1);
  EXPECT_EQ(Djpeg(path), before);
  EXPECT_EQ(Rdjpgcom(path), "hi\n");
  std::string walk = Shell("exiftool -v '" + path + "' | grep '^JPEG' | cut -d' ' -f2 | head -3 | tr '\\n' ' '");
  EXPECT_EQ(walk, "APP5 COM DQT ");
  // A malformed list changes nothing.
  std::vector<uint8_t> bad = list;
  // This is the low byte of the first segment's length, which turns 6 into 64. The segment would
  // then reach far past the 14 bytes declared in the list, and the call must refuse before it
  // touches the file.
  bad[8 + 3] = 0x40;
  std::vector<uint8_t> now = ReadFile(path);
  EXPECT_EQ(SetComment(path, none, bad.data()), -13);
  EXPECT_EQ(ReadFile(path), now);
  // With neither a text nor a list there is nothing to write, which is answered with -809 and not
  // with success.
  EXPECT_EQ(SetComment(path, none), -809);
}

}  // namespace

namespace {

// The lines a Python filter prints over exiftool's JSON of a file.
std::set<std::string> ExiftoolJsonLines(const std::string& path, const std::string& py) {
  // The script is placed between double quotes in a shell command, so it must contain no double
  // quotes, dollar signs or backquotes. With these options exiftool puts the group in front of
  // each key and makes each tag an object with 'id' and 'val', the shape on which both scripts
  // rely.
  std::string out = Shell("exiftool -j -n -G1 -D '" + path + "' | /usr/bin/python3 -c \"" + py + "\"");
  // A set makes the comparison independent of the order in which exiftool and the export list the
  // tags. Text after the last newline is dropped, which loses nothing since print ends each line.
  std::set<std::string> lines;
  size_t at = 0;
  for (size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.insert(out.substr(at, nl - at));
  return lines;
}

// exiftool's view of a file: "group tag value" for IFD0, ExifIFD and GPS
// (values only for text and single integers).
std::set<std::string> ExiftoolTags(const std::string& path, bool values) {
  // Entries whose value is not an object, such as the source file name, are passed over. The
  // format keeps its trailing space even without a value, as in "IFD0 271 ", because LogTag builds
  // its lines in the same way.
  std::string py =
      "import json,sys\n"
      "d=json.load(sys.stdin)[0]\n"
      "for k,v in d.items():\n"
      "  g=k.split(':')[0]\n"
      "  if g in ('IFD0','ExifIFD','GPS') and isinstance(v,dict):\n"
      "    val=v['val']\n"
      "    s=str(val) if isinstance(val,(str,int)) and " +
      std::string(values ? "True" : "False") +
      " else ''\n"
      "    print('%s %s %s'%(g,v['id'],s))\n";
  return ExiftoolJsonLines(path, py);
}

// The switch decides whether values take part in the comparison; without them a line holds the
// group and the tag number only.
struct TagLog {
  std::set<std::string> tags;
  bool values = true;
};

// Callback for fltEnumTagsCMP that turns a tag into the line the Python filter prints for it, for
// example "IFD0 271 VorkCam". It returns 0 so that the enumeration goes on.
int LogTag(int32_t ifd, uint16_t tag, uint16_t type, uint32_t count, const void* value, uint32_t size, void* user) {
  TagLog* log = static_cast<TagLog*>(user);
  // Sub-directories are identified by the tag that points to them: 34665 for the Exif directory
  // and 34853 for GPS. Tags from other directories are left out, as the Python filter leaves them
  // out.
  const char* group = ifd == 0 ? "IFD0" : ifd == 34665 ? "ExifIFD" : ifd == 34853 ? "GPS" : nullptr;
  // The pointer tags themselves, including 40965 for the interoperability directory, are skipped
  // because exiftool follows them instead of listing them as values.
  if (!group || tag == 34665 || tag == 34853 || tag == 40965)
    return 0;
  std::string text;
  // Type 2 is ASCII. strnlen stops at the terminator but never reads beyond size, so a text stored
  // without a NUL is handled too. Types 3 and 4 are SHORT and LONG; they can be read through a
  // pointer because the values arrive in the host's byte order.
  if (log->values && type == 2)
    text.assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
  else if (log->values && type == 3 && count == 1)
    text = std::to_string(*static_cast<const uint16_t*>(value));
  else if (log->values && type == 4 && count == 1)
    text = std::to_string(*static_cast<const uint32_t*>(value));
  log->tags.insert(std::string(group) + " " + std::to_string(tag) + " " + text);
  return 0;
}

// The record holds a pointer to the local log, which is fine because the callback runs within the
// call. A failing status is recorded as a test failure, but the tags gathered so far are still
// returned.
TagLog Enumerate(const std::string& path, bool values) {
  TagLog log;
  log.values = values;
  CmpTagRecord r = {};
  r.FileName = path.c_str();
  r.Callback = LogTag;
  r.User = &log;
  EXPECT_EQ(fltEnumTagsCMP(&r), 1);
  return log;
}

// The record keeps a pointer into the caller's string, so the path has to outlive it. Tests give
// each path a named variable for this reason; a temporary passed here would leave FileName
// dangling after the statement.
CmpTagRecord TagRecord(const std::string& path, int32_t ifd, uint16_t tag) {
  CmpTagRecord r = {};
  r.FileName = path.c_str();
  r.Ifd = ifd;
  r.Tag = tag;
  return r;
}

// Counts the warnings so that an edit can be judged by comparison: the fixture may start with
// some, and the tests ask that their number does not rise.
int ValidateWarnings(const std::string& path) {
  return atoi(Shell("exiftool -validate -warning -a '" + path + "' | grep -c '^Warning'").c_str());
}

TEST_F(CmpMetadata, TagsAreTheOnesExiftoolLists) {
  std::string path = MetaFixtures::Get().dir + "/exif.jpg";
  // The same tags (exiftool turns undefined and rational values into text
  // of its own, so values are compared one by one below).
  EXPECT_EQ(Enumerate(path, false).tags, ExiftoolTags(path, false));
  // Single values in the host's order, whatever the block's.
  struct Case {
    // The strings are built with explicit lengths because they contain NUL bytes: "VorkCam" is
    // compared as 8 bytes, terminator included. The orientation is the SHORT 6 as the bytes 6, 0,
    // so this table is written for a little-endian host.
    int32_t ifd;
    uint16_t tag;
    uint16_t type;
    std::string value;
  } cases[] = {{0, 271, 2, std::string("VorkCam\0", 8)},
               {0, 274, 3, std::string("\x06\x00", 2)},
               {34665, 36867, 2, std::string("2024:05:06 07:08:09\0", 20)},
               {34853, 1, 2, std::string("N\0", 2)}};
  for (const Case& c : cases) {
    char buf[64] = {};
    CmpTagRecord r = TagRecord(path, c.ifd, c.tag);
    r.Data = buf;
    // DataSize works both ways: it goes in as the capacity of the buffer, 64, and comes back as
    // the size of the value, 8 for Make. It has to be set again before a record is reused for
    // another read.
    r.DataSize = sizeof buf;
    ASSERT_EQ(fltGetTagCMP(&r), 1) << c.tag;
    EXPECT_EQ(r.Type, c.type);
    EXPECT_EQ(std::string(buf, r.DataSize), c.value);
  }
  // GPSLatitude: three rationals, 48/1 30/1 0/1 in exiftool's writing.
  uint32_t lat[6] = {};
  CmpTagRecord r = TagRecord(path, 34853, 2);
  r.Data = lat;
  r.DataSize = sizeof lat;
  ASSERT_EQ(fltGetTagCMP(&r), 1);
  EXPECT_EQ(r.Count, 3u);
  // Each rational is a numerator followed by its denominator. Degrees, minutes and seconds of
  // 48/1, 30/1 and 0/1 add up to 48 + 30/60 + 0 = 48.5.
  EXPECT_DOUBLE_EQ(double(lat[0]) / lat[1] + double(lat[2]) / lat[3] / 60 + double(lat[4]) / lat[5] / 3600, 48.5);
  CmpTagRecord absent = TagRecord(path, 0, 315);
  // A tag that is absent from a present directory gets the same code as a file with no Exif data,
  // checked further down; callers cannot tell the two apart by it.
  EXPECT_EQ(fltGetTagCMP(&absent), -404);
  std::string bare = MetaFixtures::Get().dir + "/bare.jpg";
  CmpTagRecord none = TagRecord(bare, 0, 271);
  EXPECT_EQ(fltGetTagCMP(&none), -404);
}

TEST_F(CmpMetadata, SetAndDeleteTagsAsExiftoolReadsThem) {
  std::string path = scratch.Copy("exif_thumb.jpg");
  std::string image = Djpeg(path);
  // Adding a tag makes the directory longer and moves what lies behind it, and the thumbnail is
  // reached through a stored offset. Comparing the extracted bytes shows that the offset was
  // adjusted along with the data.
  std::string thumb = Shell("exiftool -b -ThumbnailImage '" + path + "' | md5sum");
  int warnings = ValidateWarnings(path);
  const char artist[] = "Somebody";
  CmpTagRecord set = TagRecord(path, 0, 315);
  // An ASCII count includes the terminating NUL, so it is 9 for "Somebody". Count and DataSize
  // agree because one element takes one byte.
  set.Type = 2, set.Count = sizeof artist, set.Data = const_cast<char*>(artist), set.DataSize = sizeof artist;
  ASSERT_EQ(fltSetTagCMP(&set), 1);
  uint16_t iso = 400;
  CmpTagRecord speed = TagRecord(path, 34665, 34855);
  speed.Type = 3, speed.Count = 1, speed.Data = &iso, speed.DataSize = 2;
  ASSERT_EQ(fltSetTagCMP(&speed), 1);
  CmpTagRecord model = TagRecord(path, 0, 272);
  ASSERT_EQ(fltDeleteTagCMP(&model), 1);
  // Deleting a tag that is already gone is an error of its own, -1904, not the -404 that a read
  // gives.
  EXPECT_EQ(fltDeleteTagCMP(&model), -1904);
  // Four tags are asked for and three lines come back: exiftool prints nothing for Model, which
  // was just deleted.
  EXPECT_EQ(Shell("exiftool -s3 -IFD0:Artist -ExifIFD:ISO -IFD0:Model -IFD0:Make '" + path + "'"),
            "Somebody\n400\nVorkCam\n");
  EXPECT_EQ(Shell("exiftool -s3 -GPS:GPSLatitude -n '" + path + "'"), "48.5\n");
  EXPECT_EQ(Shell("exiftool -b -ThumbnailImage '" + path + "' | md5sum"), thumb);
  EXPECT_EQ(Djpeg(path), image);
  EXPECT_LE(ValidateWarnings(path), warnings);
  EXPECT_EQ(scratch.Count(), 1u);
}

TEST_F(CmpMetadata, TagsNeedAnExifFile) {
  std::string path = scratch.Copy("bare.jpg");
  uint16_t one = 1;
  CmpTagRecord r = TagRecord(path, 0, 274);
  r.Type = 3, r.Count = 1, r.Data = &one, r.DataSize = 2;
  EXPECT_EQ(fltSetTagCMP(&r), -1893);  // format 10
  // The same call again, now with the format stated in Info. It gets past the format check that
  // stopped the first call and fails on the absent segment instead, which shows the order of the
  // two checks.
  FilterFileInfo info = {};
  info.Format = 98;
  r.Info = &info;
  EXPECT_EQ(fltSetTagCMP(&r), -809);  // Exif format, no Exif segment
  // One SHORT takes 2 bytes. The file still has no Exif segment, yet the answer is now -13 and no
  // longer -809, so the size is checked before the segment is looked for.
  r.DataSize = 3;
  EXPECT_EQ(fltSetTagCMP(&r), -13);  // the size does not match the type
  std::string absent = scratch.dir() + "/none.jpg";
  CmpTagRecord missing = TagRecord(absent, 0, 274);
  EXPECT_EQ(fltGetTagCMP(&missing), -10);
}

// Both paths are kept as pointers into the caller's strings, with the same lifetime rule as in
// TagRecord.
CmpCompactRecord CompactRecord(const std::string& from, const std::string& to) {
  CmpCompactRecord r = {};
  r.Source = from.c_str();
  r.Destination = to.c_str();
  return r;
}

TEST_F(CmpMetadata, CompactionDropsDeadSpaceAndKeepsEveryTag) {
  std::string path = scratch.Copy("exif_dead.jpg");
  std::set<std::string> tags = ExiftoolTags(path, true);
  std::string image = Djpeg(path);
  std::vector<uint8_t> source = ReadFile(path);
  // Onto another name: the source stays byte for byte.
  std::string other = scratch.dir() + "/compact.jpg";
  CmpCompactRecord r = CompactRecord(path, other);
  ASSERT_EQ(fltCompact(&r), 1);
  EXPECT_EQ(ReadFile(path), source);
  // The compacted copy must be at least 600 bytes smaller than the source, so a plain copy of the
  // file would not pass.
  EXPECT_LE(ReadFile(other).size() + 600, source.size());
  EXPECT_EQ(ExiftoolTags(other, true), tags);  // same tags, same values
  EXPECT_EQ(Djpeg(other), image);
  // The same file under another spelling and through a link: compacted in
  // place, never copied onto itself.
  std::string dotted = scratch.dir() + "/./exif_dead.jpg";
  std::string link = scratch.dir() + "/link.jpg";
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  // The two paths differ as text but name one file, so comparing strings is not enough to notice
  // it. Opening the destination for writing as if it were another file would empty the source
  // before it had been read.
  CmpCompactRecord same = CompactRecord(path, dotted);
  ASSERT_EQ(fltCompact(&same), 1);
  // Compacting in place must give the same bytes as compacting onto another name. The call through
  // the link then compacts an already compact file and must change nothing.
  EXPECT_EQ(ReadFile(path), ReadFile(other));
  CmpCompactRecord viaLink = CompactRecord(link, path);
  ASSERT_EQ(fltCompact(&viaLink), 1);
  EXPECT_EQ(ReadFile(path), ReadFile(other));
  EXPECT_EQ(ExiftoolTags(path, true), tags);
  // A destination that cannot be written: the source stays, nothing is left.
  std::string unwritable = scratch.dir() + "/missing/x.jpg";
  CmpCompactRecord bad = CompactRecord(path, unwritable);
  std::vector<uint8_t> now = ReadFile(path);
  // The folder of this destination does not exist, so the output cannot be created. The test
  // accepts any negative status, since what matters is that the source and the folder stay as they
  // were.
  EXPECT_LT(fltCompact(&bad), 0);
  EXPECT_EQ(ReadFile(path), now);
  // The three entries are the fixture copy, the compacted file and the link.
  EXPECT_EQ(scratch.Count(), 3u);
  // Formats without Exif.
  std::string bare = scratch.Copy("bare.jpg");
  CmpCompactRecord plain = CompactRecord(bare, bare);
  EXPECT_EQ(fltCompact(&plain), -1893);
  FilterFileInfo cmp = {};
  cmp.Format = 5;
  plain.Info = &cmp;
  EXPECT_EQ(fltCompact(&plain), -1904);
}

}  // namespace

namespace {

// The stamp's pixels as R, G, B triplets, top row first.
std::vector<uint8_t> StampRgb(const BITMAPHANDLE& b) {
  // Reading through V_GetPixelColor hides how the bitmap stores its pixels, whether by palette or
  // in another colour order, so stamps from different containers can be compared directly. A
  // colour of 0x00332211 yields the bytes 0x11, 0x22, 0x33.
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.Height; y++)
    for (int32_t x = 0; x < b.Width; x++) {
      int32_t c = V_GetPixelColor(&b, y, x);  // COLORREF: 0x00BBGGRR
      out.push_back(uint8_t(c)), out.push_back(uint8_t(c >> 8)), out.push_back(uint8_t(c >> 16));
    }
  return out;
}

// djpeg's decode of a JPEG stream as RGB triplets (width and height out).
std::vector<uint8_t> DjpegRgb(const std::string& jpeg, int* width, int* height) {
  // The -pnm output is a short text header followed by raw bytes, and -nosmooth repeats chroma
  // samples instead of interpolating them. A failed decode, or a greyscale image with its P5
  // header, does not match the pattern below and gives an empty vector.
  std::string ppm = Shell("djpeg -dct int -nosmooth -pnm '" + jpeg + "'");
  int maxval = 0, consumed = 0;
  // The %n stores how many characters were read but is not counted in the result, so 3 means that
  // width, height and maximum were all found.
  if (sscanf(ppm.c_str(), "P6 %d %d %d%n", width, height, &maxval, &consumed) != 3)
    return {};
  // Exactly one whitespace byte separates the header from the pixels. For "P6 16 12 255" consumed
  // is 12 and the pixels start at 13; skipping more whitespace could swallow pixel bytes that
  // happen to look like it.
  return std::vector<uint8_t>(ppm.begin() + consumed + 1, ppm.end());
}

// Reads a file's thumbnail on construction and frees it on destruction, keeping the status for the
// test. It owns the bitmap, so a copy would lead to freeing the same pixels twice; tests construct
// it in place.
struct Stamp {
  BITMAPHANDLE bitmap = {};
  int status = 0;
  explicit Stamp(const std::string& path) {
    // The structure size is filled in before the call, while the other fields stay zero, so a
    // failed read leaves a bitmap without the allocated flag.
    bitmap.uStructSize = sizeof bitmap;
    CmpStampRecord r = {path.c_str(), &bitmap, nullptr, 0};
    status = fltGetStampCMP(&r);
  }
  ~Stamp() { V_FreeBitmap(&bitmap); }
};

TEST_F(CmpMetadata, StampsAreTheThumbnailsDjpegDecodes) {
  const std::string& dir = MetaFixtures::Get().dir;
  int w = 0, h = 0;
  std::vector<uint8_t> reference = DjpegRgb(dir + "/t.jpg", &w, &h);
  // The reference must be the full 16 x 12 image of 576 bytes. Checked here, a failing djpeg is
  // reported once and not as a mismatch for each container.
  ASSERT_EQ(reference.size(), size_t(16 * 12 * 3));
  for (const char* name : {"exif_thumb.jpg", "ps_thumb.jpg", "jfxx_jpeg.jpg"}) {
    SCOPED_TRACE(name);
    Stamp s(dir + "/" + name);
    ASSERT_EQ(s.status, 1);
    EXPECT_TRUE(s.bitmap.Flags & VK_BMF_ALLOCATED);
    EXPECT_EQ(s.bitmap.Width, w);
    EXPECT_EQ(s.bitmap.Height, h);
    // The codec's colour conversion is within a few levels of djpeg's.
    std::vector<uint8_t> got = StampRgb(s.bitmap);
    // This has to be an ASSERT, because the loop below indexes both vectors by the size of the
    // first.
    ASSERT_EQ(got.size(), reference.size());
    int maxDiff = 0;
    for (size_t i = 0; i < got.size(); i++)
      maxDiff = std::max(maxDiff, abs(int(got[i]) - int(reference[i])));
    EXPECT_LE(maxDiff, 4);
  }
  // exiftool's own extraction of the Exif thumbnail is that stream too.
  EXPECT_EQ(Shell("exiftool -b -ThumbnailImage '" + dir + "/exif_thumb.jpg' | md5sum"),
            Shell("md5sum < '" + dir + "/t.jpg'"));
}

TEST_F(CmpMetadata, RawStampsAreTheirPixels) {
  const std::string& dir = MetaFixtures::Get().dir;
  std::vector<uint8_t> rgb = ReadFile(dir + "/thumb_rgb.bin");  // 4 x 3
  // The same 4 x 3 picture in four containers, the last two being one Exif layout in both byte
  // orders. These thumbnails are stored uncompressed, so equality is exact here, with no tolerance
  // as for the JPEG ones.
  for (const char* name : {"jfif_thumb.jpg", "jfxx_rgb.jpg", "exif_raw_II.jpg", "exif_raw_MM.jpg"}) {
    SCOPED_TRACE(name);
    Stamp s(dir + "/" + name);
    ASSERT_EQ(s.status, 1);
    EXPECT_EQ(s.bitmap.Width, 4);
    EXPECT_EQ(s.bitmap.Height, 3);
    EXPECT_EQ(StampRgb(s.bitmap), rgb);
  }
  // The palette form: index i is grey level i.
  Stamp pal(dir + "/jfxx_pal.jpg");
  ASSERT_EQ(pal.status, 1);
  EXPECT_EQ(pal.bitmap.BitsPerPixel, 8);
  std::vector<uint8_t> grey = StampRgb(pal.bitmap);
  // Twelve pixels, 4 x 3. The red byte of each is compared with the pixel's index, which in this
  // fixture is also its grey level.
  for (int i = 0; i < 12; i++)
    EXPECT_EQ(grey[i * 3], i);
  // YCbCr 2x1: Y 100+x, Cb = Cr = 128, so grey levels.
  Stamp ycc(dir + "/exif_ycc.jpg");
  ASSERT_EQ(ycc.status, 1);
  std::vector<uint8_t> px = StampRgb(ycc.bitmap);
  // With neutral chroma red, green and blue all equal luma. px[0], px[3] and px[6] are the red
  // bytes of the first three pixels; the second has 110 between 100 and 102, so a reader that
  // repeated or swapped the two luma samples of a unit would be caught.
  EXPECT_EQ(px[0], 100);
  EXPECT_EQ(px[3], 110);  // the second luma sample of the unit
  EXPECT_EQ(px[6], 102);
  EXPECT_EQ(px[1], 100);
  // No thumbnail.
  Stamp none(dir + "/exif.jpg");
  EXPECT_EQ(none.status, -65);
  EXPECT_FALSE(none.bitmap.Flags & VK_BMF_ALLOCATED);
}

}  // namespace

namespace {

// Keeps the low byte of each character, which is enough for the ASCII names it is compared with. A
// null pointer gives an empty string.
std::string Narrow(const wchar_t* w) {
  std::string out;
  for (; w && *w; w++)
    out.push_back(static_cast<char>(*w));
  return out;
}

// A copy of bare.jpg with these APP2 payloads behind SOI, in order.
std::string WithApp2(Scratch& scratch, const std::string& name, const std::vector<std::vector<uint8_t>>& payloads) {
  std::vector<uint8_t> bare = ReadFile(MetaFixtures::Get().dir + "/bare.jpg");
  // The first two bytes are the SOI marker, which must stay at the front; the new segments go
  // between it and the rest of the file.
  std::vector<uint8_t> out(bare.begin(), bare.begin() + 2);
  for (const std::vector<uint8_t>& p : payloads) {
    // A segment's length counts its own two bytes: a payload of 18 bytes is written with length
    // 20, as 0x00 0x14. It is 16 bits wide, so a payload may have at most 65,533 bytes.
    size_t n = p.size() + 2;
    out.insert(out.end(), {0xFF, 0xE2, uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), p.begin(), p.end());
  }
  out.insert(out.end(), bare.begin() + 2, bare.end());
  std::string path = scratch.dir() + "/" + name;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the path is handed to a reader.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
  return path;
}

TEST_F(CmpMetadata, FlashPixEntitiesAsExiftoolListsThem) {
  std::string path = MetaFixtures::Get().dir + "/fpxr.jpg";
  CmpExtensionRecord r = {path.c_str(), nullptr, nullptr};
  ASSERT_EQ(fltGetExtensionCMP(&r), 1);
  ASSERT_NE(r.List, nullptr);
  // exiftool's walk of the contents list: "N) Name: 'x' [S bytes]" or "[storage]".
  std::string walk = Shell("exiftool -v3 '" + path + "' | sed -n \"s/^ *| *[0-9]*) Name: '\\(.*\\)' \\[\\(.*\\)\\]/\\1 \\2/p\"");
  std::string ours;
  for (uint32_t i = 0; i < r.List->Count; i++) {
    const FpxEntity& e = r.List->Entities[i];
    // An entity with a class block is printed as "storage" and any other with its size, matching
    // the text exiftool puts in brackets.
    ours += Narrow(e.Name) + " " + (e.ClassBlock ? std::string("storage") : std::to_string(e.Size) + " bytes") + "\n";
  }
  EXPECT_EQ(ours, walk);
  ASSERT_EQ(r.List->Count, 3u);
  std::vector<uint8_t> stream = ReadFile(MetaFixtures::Get().dir + "/fpxr_stream.bin");
  const FpxEntity& s0 = r.List->Entities[0];
  EXPECT_EQ(std::vector<uint8_t>(s0.Data, s0.Data + s0.Size), stream);  // both segments, in order
  EXPECT_EQ(Shell("exiftool -v3 '" + path + "' | grep -c 'FPXR stream 0, 300 bytes'"), "1\n");
  const FpxEntity& storage = r.List->Entities[1];
  ASSERT_NE(storage.ClassBlock, nullptr);
  for (int i = 0; i < 16; i++)
    EXPECT_EQ(storage.ClassBlock[i], i);
  const FpxEntity& defaults = r.List->Entities[2];
  EXPECT_EQ(std::string(reinterpret_cast<char*>(defaults.Data), defaults.Size), "AAAAA");
  // The entities and their data belong to the list, so the references taken above must not be used
  // after this call.
  fltFreeExtensionCMP(r.List);
  std::string bare = MetaFixtures::Get().dir + "/bare.jpg";
  CmpExtensionRecord none = {bare.c_str(), nullptr, nullptr};
  EXPECT_EQ(fltGetExtensionCMP(&none), -810);
}

TEST_F(CmpMetadata, FlashPixSizesFromTheFileAllocateNothingTheyClaim) {
  // An entity of 0xFFFFFFFE bytes from a 7-byte record, and a stream segment
  // at an offset near 2^32: neither may ask for gigabytes.
  std::vector<uint8_t> list = {'F', 'P', 'X', 'R', 0, 0, 1, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 'a', 0, 0, 0};
  // A stream segment (type 2) for entity 0 with three data bytes at offset 0xFFFFFF00. Placing
  // them there would call for a buffer of almost 4 GB, so the file is refused.
  std::vector<uint8_t> far = {'F', 'P', 'X', 'R', 0, 0, 2, 0, 0, 0xFF, 0xFF, 0xFF, 0x00, 1, 2, 3};
  // Here the offset is 0 but the entity index is 65,535, while the list declares a single entity.
  std::vector<uint8_t> wide = {'F', 'P', 'X', 'R', 0, 0, 2, 0xFF, 0xFF, 0, 0, 0, 0, 1};
  std::string declared = WithApp2(scratch, "declared.jpg", {list});
  CmpExtensionRecord r = {declared.c_str(), nullptr, nullptr};
  ASSERT_EQ(fltGetExtensionCMP(&r), 1);
  EXPECT_EQ(r.List->Entities[0].Size, 0u);  // nothing arrived, and it cannot be in the file
  fltFreeExtensionCMP(r.List);
  for (const auto& bad : {far, wide}) {
    std::string path = WithApp2(scratch, "bad.jpg", {list, bad});
    CmpExtensionRecord b = {path.c_str(), nullptr, nullptr};
    EXPECT_EQ(fltGetExtensionCMP(&b), -801);
    // After a failure the list pointer is null, so the caller has nothing to free even though the
    // first segment was a readable list.
    EXPECT_EQ(b.List, nullptr);
  }
  // A contents list that declares zero entities is refused with the same code as the out-of-range
  // streams, and not returned as an empty list.
  std::vector<uint8_t> empty = {'F', 'P', 'X', 'R', 0, 0, 1, 0, 0};
  std::string path = WithApp2(scratch, "empty.jpg", {empty});
  CmpExtensionRecord e = {path.c_str(), nullptr, nullptr};
  EXPECT_EQ(fltGetExtensionCMP(&e), -801);
}

}  // namespace

namespace {

// A 24-bit stamp of a colour ramp.
struct StampBitmap {
  // Records hold a pointer to this bitmap, so the object must live until the export has returned.
  // Its destructor frees the pixels.
  BITMAPHANDLE bitmap = {};
  StampBitmap(int width, int height) {
    // The ramp gives each column and row its own colour, so a swapped axis or channel shows up.
    // The values are cut to 8 bits: 8 * x reaches 248 at x = 31 and starts again from 0 at 32,
    // which adds sharp edges to the wider images.
    std::vector<uint8_t> rows;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        rows.push_back(uint8_t(x * 8)), rows.push_back(uint8_t(y * 10)), rows.push_back(uint8_t(200 - x * 4));
    V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, width, height, 24, VK_ORDER_RGB, nullptr, 1,
                   nullptr, 0);
    for (int y = 0; y < height; y++)
      V_PutBitmapRow(&bitmap, rows.data() + size_t(y) * width * 3, y, uint32_t(width * 3));
  }
  ~StampBitmap() { V_FreeBitmap(&bitmap); }
};

// The largest difference between two bytes at the same place. Different sizes give 999, above any
// possible byte difference of 255, so a mismatch fails whatever tolerance the test allows.
int MaxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size())
    return 999;
  int d = 0;
  for (size_t i = 0; i < a.size(); i++)
    d = std::max(d, abs(int(a[i]) - int(b[i])));
  return d;
}

TEST_F(CmpMetadata, SetStampOnAnExifFileIsTheThumbnailExiftoolExtracts) {
  std::string path = scratch.Copy("exif.jpg");
  std::string image = Djpeg(path);
  int warnings = ValidateWarnings(path);
  StampBitmap stamp(24, 16);
  CmpStampRecord r = {path.c_str(), &stamp.bitmap, nullptr, 0};
  // The stamp is stored as a JPEG stream in the Exif data, hence the comparisons by tolerance
  // below: 4 levels between two decoders of one stream, 40 between the lossy copy and the original
  // pixels.
  ASSERT_EQ(fltSetStampCMP(&r), 1);
  EXPECT_EQ(Djpeg(path), image);
  std::string thumb = scratch.dir() + "/thumb.jpg";
  system(("exiftool -b -ThumbnailImage '" + path + "' > '" + thumb + "'").c_str());
  int w = 0, h = 0;
  std::vector<uint8_t> decoded = DjpegRgb(thumb, &w, &h);
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 16);
  Stamp back(path);
  ASSERT_EQ(back.status, 1);
  EXPECT_LE(MaxDiff(StampRgb(back.bitmap), decoded), 4);  // our decode of it is djpeg's
  EXPECT_LE(MaxDiff(decoded, StampRgb(stamp.bitmap)), 40);  // a lossy copy of the stamp
  EXPECT_LE(ValidateWarnings(path), warnings);
  // Compression 6 in IFD1 marks the thumbnail as JPEG. Make is read along with it to show that the
  // existing tags came through the rewrite.
  EXPECT_EQ(Shell("exiftool -s3 -IFD0:Make -IFD1:Compression -n '" + path + "'"), "VorkCam\n6\n");
  // Again: the thumbnail is replaced, not added.
  std::string segments = Shell("exiftool -v '" + path + "' | grep '^JPEG APP'");
  // The lines compared include the segment sizes, so a second thumbnail stored beside the first
  // would show as a longer segment as well as an additional one.
  ASSERT_EQ(fltSetStampCMP(&r), 1);
  EXPECT_EQ(Shell("exiftool -v '" + path + "' | grep '^JPEG APP'"), segments);
}

TEST_F(CmpMetadata, SetStampOnAJfifFileIsAJfxxThumbnail) {
  std::string path = scratch.Copy("plain.jpg");
  std::string image = Djpeg(path);
  StampBitmap stamp(20, 10);
  CmpStampRecord r = {path.c_str(), &stamp.bitmap, nullptr, 0};
  ASSERT_EQ(fltSetStampCMP(&r), 1);
  ASSERT_EQ(fltSetStampCMP(&r), 1);  // replaced, not added
  EXPECT_EQ(Djpeg(path), image);
  Stamp back(path);
  ASSERT_EQ(back.status, 1);
  // In a JFIF file the stamp is stored as plain pixels, so it comes back exactly; the Exif case
  // needs a tolerance.
  EXPECT_EQ(StampRgb(back.bitmap), StampRgb(stamp.bitmap));
  std::string walk = Shell("exiftool -v '" + path + "' | grep '^JPEG APP0' | wc -l");
  EXPECT_EQ(walk, "2\n");  // JFIF, then JFXX
  StampBitmap wide(300, 10);
  CmpStampRecord tooWide = {path.c_str(), &wide.bitmap, nullptr, 0};
  std::vector<uint8_t> before = ReadFile(path);
  // The JFXX thumbnail has one byte each for width and height, so 300 columns cannot be expressed
  // and the call is refused with the file unchanged.
  EXPECT_EQ(fltSetStampCMP(&tooWide), -141);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(scratch.Count(), 1u);
}

}  // namespace

namespace {

TEST_F(CmpMetadata, ExifSavesAreWhatExiftoolReads) {
  StampBitmap image(64, 48), thumb(32, 24);
  // The resolution set on the bitmap is expected back in the Exif tags: 300 both ways with unit 2,
  // which is inches, then orientation 1 and the 64 x 48 image size.
  image.bitmap.XResolution = image.bitmap.YResolution = 300;
  for (int format : {98, 101}) {
    SCOPED_TRACE(format);
    std::string path = scratch.dir() + "/saved" + std::to_string(format) + ".jpg";
    FilterSaveExtras extras = {&thumb.bitmap, 0, 0};
    FilterSaveRecord r;
    memset(&r, 0, sizeof r);
    r.FileName = path.c_str();
    r.Bitmap = &image.bitmap;
    r.Format = format;
    r.Quality = 20;
    r.Extras = &extras;
    ASSERT_EQ(fltSaveCMP(&r), 1);
    EXPECT_EQ(Shell("exiftool -n -s3 -IFD0:XResolution -IFD0:YResolution -IFD0:ResolutionUnit -IFD0:Orientation "
                    "-ExifIFD:ExifImageWidth -ExifIFD:ExifImageHeight '" + path + "'"),
              "300\n300\n2\n1\n64\n48\n");
    // Unlike an edited fixture, which may bring warnings of its own, a freshly saved file must
    // have none.
    EXPECT_EQ(Shell("exiftool -validate -warning -a '" + path + "' | grep '^Warning'"), "");
    std::string extracted = scratch.dir() + "/t" + std::to_string(format) + ".jpg";
    system(("exiftool -b -ThumbnailImage '" + path + "' > '" + extracted + "'").c_str());
    int w = 0, h = 0;
    std::vector<uint8_t> decoded = DjpegRgb(extracted, &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
    Stamp back(path);
    ASSERT_EQ(back.status, 1);
    EXPECT_LE(MaxDiff(StampRgb(back.bitmap), decoded), 4);
    // djpeg reports damaged data on stderr, which is redirected into the captured text, while the
    // image itself is thrown away. Empty output therefore means that it decoded the main image
    // without complaint.
    EXPECT_EQ(Shell("djpeg -outfile /dev/null '" + path + "' 2>&1"), "");
  }
}

}  // namespace

namespace {

TEST_F(CmpMetadata, IptcCommentsSetAsExiftoolReadsThem) {
  for (const char* name : {"exif.jpg", "plain.jpg"}) {
    SCOPED_TRACE(name);
    std::string path = scratch.Copy(name);
    std::string image = Djpeg(path);
    // The warnings are compared as text, which is stricter than the count used elsewhere: the edit
    // may neither add nor change one.
    std::string warnings = Shell("exiftool -validate -warning -a '" + path + "' | grep '^Warning'");
    Comments com;
    com.Set(222, "A new caption");
    com.Set(211, "Vork City");  // 2:90 City
    ASSERT_EQ(SetComment(path, com), 1);
    EXPECT_EQ(Shell("exiftool -s3 -IPTC:Caption-Abstract -IPTC:City '" + path + "'"), "A new caption\nVork City\n");
    EXPECT_EQ(GetComment(path, 222).second, "A new caption");
    EXPECT_EQ(Djpeg(path), image);
    EXPECT_EQ(Shell("exiftool -validate -warning -a '" + path + "' | grep '^Warning'"), warnings);
  }
  std::string path = scratch.dir() + "/exif.jpg";
  EXPECT_EQ(Shell("exiftool -s3 -sep , -IPTC:Keywords '" + path + "'"), "alpha,beta\n");  // kept
}

}  // namespace

namespace {

// Copies each payload, so the test can use the bytes after the walk has ended without relying on
// the callback's pointer.
int KeepExif(int32_t marker, uint32_t length, const uint8_t* payload, void* user, void*) {
  auto* out = static_cast<std::vector<std::pair<int, std::vector<uint8_t>>>*>(user);
  out->push_back({marker, std::vector<uint8_t>(payload, payload + length)});
  return 0;
}

TEST_F(CmpMetadata, TiffPagesGiveTheirTagsAsExiftoolListsThem) {
  std::string tif = MetaFixtures::Get().dir + "/page.tif";
  EXPECT_EQ(Enumerate(tif, false).tags, ExiftoolTags(tif, false));
  EXPECT_EQ(GetComment(tif, 6).second, "VorkCam");
  EXPECT_EQ(GetComment(tif, 0).second, "Somebody");
  EXPECT_EQ(GetComment(tif, 11).second, "2024:05:06 07:08:09");
  // The page's descriptive tags as one Exif segment, which exiftool reads
  // when it is put into a JPEG file.
  std::vector<std::pair<int, std::vector<uint8_t>>> seen;
  CmpMarkerRecord m = {tif.c_str(), KeepExif, &seen};
  ASSERT_EQ(fltGetMarkersCMP(&m), 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, 0xE1);
  // An empty payload list makes this a plain copy of the bare JPEG, which then serves as the
  // carrier.
  std::string jpg = WithApp2(scratch, "carrier.jpg", {});
  std::vector<uint8_t> bytes = ReadFile(jpg);
  // The payload is put into the carrier as an APP1 segment: a new SOI, the marker, the length
  // including its own two bytes, the payload, and then the carrier from its third byte on, since
  // its SOI has already been written.
  size_t n = seen[0].second.size() + 2;
  std::vector<uint8_t> head = {0xFF, 0xD8, 0xFF, 0xE1, uint8_t(n >> 8), uint8_t(n)};
  head.insert(head.end(), seen[0].second.begin(), seen[0].second.end());
  head.insert(head.end(), bytes.begin() + 2, bytes.end());
  std::ofstream(jpg, std::ios::binary).write(reinterpret_cast<const char*>(head.data()), head.size());
  EXPECT_EQ(Shell("exiftool -n -s3 -IFD0:Make -IFD0:Artist -ExifIFD:DateTimeOriginal -GPS:GPSLatitudeRef '" + jpg + "'"),
            "VorkCam\nSomebody\n2024:05:06 07:08:09\nS\n");
  EXPECT_EQ(Shell("exiftool -s3 -IFD0:StripOffsets '" + jpg + "'"), "");  // layout tags stay behind
  // Writing TIFF files waits for the TIFF filter; CMP files are never
  // compacted.
  CmpTagRecord del = TagRecord(tif, 0, 271);
  EXPECT_EQ(fltDeleteTagCMP(&del), -16);
  CmpCompactRecord compactTiff = CompactRecord(tif, tif);
  EXPECT_EQ(fltCompact(&compactTiff), -16);
  std::string cmp = scratch.dir() + "/header.cmp";
  // A file of "VO" and 64 zero bytes is enough to be answered as a CMP file, with -1904, where the
  // TIFF file above gets -16.
  std::ofstream(cmp, std::ios::binary) << "VO" << std::string(64, '\0');
  CmpCompactRecord compactCmp = CompactRecord(cmp, cmp);
  EXPECT_EQ(fltCompact(&compactCmp), -1904);
}

}  // namespace

namespace {

// exiftool's tag ids of one TIFF page (its group IFD<page - 1>), labelled
// as our enumeration labels the page's own IFD.
std::set<std::string> ExiftoolPageTags(const std::string& path, int page) {
  // exiftool names the directories of a TIFF file from zero, so page 2 is its IFD1. The lines are
  // labelled IFD0 with a trailing space because LogTag reports the directory of the chosen page as
  // 0.
  std::string py =
      "import json,sys\n"
      "d=json.load(sys.stdin)[0]\n"
      "for k,v in d.items():\n"
      "  if k.split(':')[0]=='IFD" + std::to_string(page - 1) + "' and isinstance(v,dict):\n"
      "    print('IFD0 %s '%v['id'])\n";
  return ExiftoolJsonLines(path, py);
}

// Pages are counted from 1. Here the page is chosen through the load options; the tag calls of the
// test below choose it through PageNumber in Info, so both routes are covered.
std::pair<int, std::string> GetPageComment(const std::string& path, int number, int page) {
  char buf[4096];
  FilterLoadOptions options = {};
  options.uStructSize = sizeof options;
  options.PageNumber = page;
  CmpCommentRecord r = {};
  r.FileName = path.c_str();
  r.CommentNumber = number;
  r.Buffer = buf;
  r.BufferSize = sizeof buf;
  r.Options = &options;
  int status = fltCommentCMP(&r);
  return {status, status > 0 ? std::string(buf, status) : std::string()};
}

// BigTIFF files (tiffcp -8, either byte order) read as the classic file
// they were copied from; pages after the first are reached by their number
// and counted as tiffinfo counts them.
TEST_F(CmpMetadata, BigTiffAndLaterPagesReadAsExiftoolReadsThem) {
  const std::string& dir = MetaFixtures::Get().dir;
  for (const char* name : {"page64.tif", "page64be.tif"}) {
    const std::string tif = dir + "/" + name;
    EXPECT_EQ(Enumerate(tif, false).tags, ExiftoolTags(tif, false)) << name;
    EXPECT_EQ(GetComment(tif, 6).second, "VorkCam") << name;
    EXPECT_EQ(GetComment(tif, 0).second, "Somebody") << name;
    CmpTagRecord width = TagRecord(tif, 0, 256);
    uint8_t value[16] = {};
    width.Data = value;
    width.DataSize = sizeof value;
    ASSERT_EQ(fltGetTagCMP(&width), 1) << name;
    // The width may be stored as a SHORT (type 3) or a LONG, so the type decides how many bytes to
    // combine. The low byte comes first for the big-endian fixture as well, because values are
    // delivered in the host's order.
    const uint32_t w = width.Type == 3 ? uint32_t(value[0] | value[1] << 8) : uint32_t(value[0] | value[1] << 8 | value[2] << 16);
    EXPECT_EQ(std::to_string(w) + "\n", Shell("exiftool -n -s3 -IFD0:ImageWidth '" + tif + "'")) << name;
  }
  for (const char* name : {"pages.tif", "pages64.tif"}) {
    const std::string tif = dir + "/" + name;
    const int pages = atoi(Shell("tiffinfo '" + tif + "' 2>/dev/null | grep -c '^TIFF Directory'").c_str());
    // Checks the reference itself: if tiffinfo did not run, atoi would give 0 and the loop over
    // pages would rest on nothing.
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(TifComCountFilePages(tif.c_str()), pages) << name;
    EXPECT_EQ(GetPageComment(tif, 4, 2).second, "Second page") << name;
    EXPECT_EQ(GetPageComment(tif, 0, 3).second, "Third artist") << name;
    EXPECT_EQ(GetPageComment(tif, 4, 1).first, VK_ERR_TAG_ABSENT) << name;
    EXPECT_EQ(GetPageComment(tif, 4, 4).first, VK_ERR_TAG_ABSENT) << name;  // no fourth page
    FilterFileInfo info = {};
    for (int page = 1; page <= 3; page++) {
      info.PageNumber = page;
      // A new log for each page; a shared one would carry the tags of earlier pages into the
      // comparison.
      TagLog log;
      log.values = false;
      CmpTagRecord r = {};
      r.FileName = tif.c_str();
      r.Callback = LogTag;
      r.User = &log;
      r.Info = &info;
      ASSERT_EQ(fltEnumTagsCMP(&r), 1) << name << " page " << page;
      EXPECT_EQ(log.tags, ExiftoolPageTags(tif, page)) << name << " page " << page;
    }
    info.PageNumber = 4;
    CmpTagRecord beyond = TagRecord(tif, 0, 256);
    beyond.Info = &info;
    EXPECT_EQ(fltGetTagCMP(&beyond), VK_ERR_TAG_ABSENT) << name;
  }
}

// IFD chains built here: a loop ends the count, as do offsets outside the
// file and entry counts the file cannot hold.
TEST(TifComPages, ChainsEndAtLoopsAndOutsideTheBlock) {
  auto classic = [](std::vector<uint32_t> next) {
    // IFD i at 8 + 18 i: one entry (ImageWidth = i + 1), then its next offset.
    std::vector<uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    for (size_t i = 0; i < next.size(); i++) {
      // One little-endian IFD of 18 bytes: the entry count 1, then tag 256 of type SHORT with one
      // value, i + 1, then the offset of the next IFD. Only the low 16 bits of that offset are
      // written, so the offsets in the cases stay below 65,536.
      const uint8_t ifd[18] = {1, 0, 0, 1, 3, 0, 1, 0, 0, 0, uint8_t(i + 1), 0, 0, 0,
                               uint8_t(next[i]), uint8_t(next[i] >> 8), 0, 0};
      b.insert(b.end(), ifd, ifd + 18);
    }
    return b;
  };
  auto big = [](std::vector<uint64_t> next) {
    // BigTIFF, big-endian: IFD i at 16 + 36 i, one 20-byte entry.
    std::vector<uint8_t> b = {'M', 'M', 0, 43, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16};
    for (size_t i = 0; i < next.size(); i++) {
      // The BigTIFF form takes 36 bytes: an 8-byte entry count, a 20-byte entry with tag 256 of
      // type LONG, and an 8-byte next offset, most significant byte first. IFDs therefore lie at
      // 16, 52 and 88, the numbers used in the cases.
      std::vector<uint8_t> ifd = {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1,
                                  0, 0, 0, uint8_t(i + 1), 0, 0, 0, 0};
      for (int k = 7; k >= 0; k--)
        ifd.push_back(uint8_t(next[i] >> (8 * k)));
      b.insert(b.end(), ifd.begin(), ifd.end());
    }
    return b;
  };
  struct Case {
    std::vector<uint8_t> bytes;
    int pages;
  };
  // Each list gives the next offset of every IFD in turn. {26, 44, 0} leads from 8 to 26 to 44 and
  // ends, three pages; {26, 8} returns to the start after two. A bad link ends the chain and does
  // not turn the whole file into an error.
  const Case cases[] = {
      {classic({26, 44, 0}), 3},
      {classic({26, 8}), 2},       // the second points back at the first
      {classic({8}), 1},           // the first at itself
      {classic({26, 60000}), 2},   // past the end
      {big({52, 88, 0}), 3},
      {big({52, 16}), 2},
      {big({uint64_t{1} << 40}), 1},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const Case& c = cases[i];
    EXPECT_EQ(TifComCountPages(c.bytes.data(), c.bytes.size()), c.pages) << i;
    TifComExif page;
    // Reads the last counted page, then one page further, which must be absent. This ties the page
    // reader to the counter: both have to stop at the same place in a broken chain.
    ASSERT_EQ(TifComReadPageFromBuffer(c.bytes.data(), c.bytes.size(), c.pages, &page), 1) << i;
    ASSERT_EQ(page.image.entries.size(), 1u) << i;
    // The entry's bytes are still in the file's order. A big-endian LONG has its low byte at index
    // 3, a little-endian SHORT at index 0, and the value is the page's number.
    EXPECT_EQ(page.image.entries[0].data[page.motorola ? 3 : 0], c.pages) << i;
    EXPECT_EQ(TifComReadPageFromBuffer(c.bytes.data(), c.bytes.size(), c.pages + 1, &page), VK_ERR_TAG_ABSENT) << i;
  }
  // 70,000 empty IFDs one after another: counted up to 65,536.
  std::vector<uint8_t> many = {'I', 'I', 42, 0, 8, 0, 0, 0};
  for (uint32_t i = 0; i < 70000; i++) {
    // An empty IFD takes 6 bytes, a zero count and the next offset, so number i lies at 8 + 6 * i.
    // The last one gets 0, which ends the chain properly; the count stops earlier because of the
    // cap of 65,536 and not because of a loop.
    const uint32_t next = i + 1 < 70000 ? 8 + 6 * (i + 1) : 0;
    const uint8_t ifd[6] = {0, 0, uint8_t(next), uint8_t(next >> 8), uint8_t(next >> 16), uint8_t(next >> 24)};
    many.insert(many.end(), ifd, ifd + 6);
  }
  EXPECT_EQ(TifComCountPages(many.data(), many.size()), 65536);
  // An entry count no file of this size holds, a bad version, BigTIFF in an
  // Exif block (which is classic by definition).
  std::vector<uint8_t> b = big({0});
  // The byte at 19 lies within the 8-byte entry count at 16. The count becomes 0xFF00000001, over
  // a million million entries, and must be refused from the file's size without reading entries.
  b[16 + 3] = 0xFF;
  EXPECT_EQ(TifComCountPages(b.data(), b.size()), VK_ERR_FORMAT);
  b = classic({0});
  b[2] = 44;
  EXPECT_EQ(TifComCountPages(b.data(), b.size()), VK_ERR_FORMAT);
  b = big({0});
  TifComExif x;
  // The Exif reader and the page reader are given the same bytes: the first takes classic blocks
  // alone, the second also takes BigTIFF.
  EXPECT_EQ(TifComReadIfdFromBuffer(b.data(), b.size(), &x), VK_ERR_FORMAT);
  EXPECT_EQ(TifComReadPageFromBuffer(b.data(), b.size(), 1, &x), 1);
}

TEST_F(CmpMetadata, RawThumbnailLayoutsOutsideTheReadersReach) {
  const std::string& dir = MetaFixtures::Get().dir;
  EXPECT_EQ(Stamp(dir + "/exif_ycc22.jpg").status, -12);   // YCbCr 2 x 2
  EXPECT_EQ(Stamp(dir + "/exif_raw_rot.jpg").status, -142);  // orientation 6
  ExifThumbnailDescription d = {};
  d.Width = 161, d.Photometric = 6, d.YCbCrSubsampling[0] = 2, d.YCbCrSubsampling[1] = 1;
  // Two pixels share one unit of four bytes, two luma samples and one of each chroma. An odd width
  // is rounded up: 161 pixels need 81 units, 324 bytes. RGB has no such rounding, 161 * 3 = 483.
  EXPECT_EQ(GetBytesPerRead(&d), 81 * 4);
  d.Photometric = 2, d.TotalBits = 24;
  EXPECT_EQ(GetBytesPerRead(&d), 161 * 3);
  EXPECT_EQ(GetBytesPerRead(nullptr), -13);
}

}  // namespace

namespace {

TEST_F(CmpMetadata, JfifSavesCarryTheStampAsJfxx) {
  StampBitmap image(64, 48), thumb(20, 10), wide(300, 10);
  struct Case {
    uint32_t flags;
    BITMAPHANDLE* stamp;
    int status;
  } cases[] = {{0, &thumb.bitmap, 1}, {0x1000, &thumb.bitmap, 1}, {0, &wide.bitmap, -141}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // The status is part of the name because the first and last cases have the same flags. Without
    // it the refused save would find the file of the first case, and the check that no file is
    // left would fail.
    std::string path = scratch.dir() + "/jfxx" + std::to_string(c.flags) + std::to_string(c.status) + ".jpg";
    FilterSaveExtras extras = {c.stamp, 0, 0};
    FilterSaveOptions options = {sizeof options, c.flags, 0, 0, 0, 0, 0, 0};
    FilterSaveRecord r;
    memset(&r, 0, sizeof r);
    r.FileName = path.c_str();
    r.Bitmap = &image.bitmap;
    r.Format = 21;
    r.Quality = 20;
    r.Extras = &extras;
    r.Options = &options;
    ASSERT_EQ(fltSaveCMP(&r), c.status);
    if (c.status != 1) {
      EXPECT_NE(access(path.c_str(), F_OK), 0);  // no file left
      continue;
    }
    EXPECT_EQ(Shell("djpeg -outfile /dev/null '" + path + "' 2>&1"), "");
    Stamp back(path);
    ASSERT_EQ(back.status, 1);
    // With flags 0 the stamp is stored as plain pixels and returns exactly. With 0x1000 it is
    // stored as a JPEG stream, so it is compared with djpeg's decode of what exiftool extracts.
    if (c.flags == 0) {
      EXPECT_EQ(StampRgb(back.bitmap), StampRgb(thumb.bitmap));
    } else {
      std::string extracted = scratch.dir() + "/jfxx_thumb.jpg";
      system(("exiftool -b -JFXX:ThumbnailImage '" + path + "' > '" + extracted + "'").c_str());
      int w = 0, h = 0;
      std::vector<uint8_t> decoded = DjpegRgb(extracted, &w, &h);
      EXPECT_EQ(w, 20);
      EXPECT_LE(MaxDiff(StampRgb(back.bitmap), decoded), 4);
    }
  }
}

// The rows fltLoadCMP delivers for a file (24 bits), or empty.
int KeepRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t* rows, uint32_t, int32_t row, int32_t count, void* user) {
  auto* out = static_cast<std::vector<uint8_t>*>(user);
  // The row size is fixed at 64 pixels of 3 bytes, so this callback serves 64-pixel-wide, 24-bit
  // images only.
  const size_t bytes = 64 * 3;
  // Rows that would run past the buffer are refused and not copied. For the 48-row buffer of 9,216
  // bytes, 16 rows from row 40 would end at 56 * 192 = 10,752 and give -11.
  if ((static_cast<size_t>(row) + count) * bytes > out->size())
    return -11;
  memcpy(out->data() + static_cast<size_t>(row) * bytes, rows, static_cast<size_t>(count) * bytes);
  return 1;
}

std::vector<uint8_t> DecodeCmp64x48(const std::string& path) {
  BITMAPHANDLE bitmap;
  V_InitBitmap(&bitmap, sizeof bitmap, 64, 48, 24);
  std::vector<uint8_t> rows(64 * 3 * 48);
  FilterFileInfo info;
  memset(&info, 0, sizeof info);
  FilterLoadRecord record = CmpLoadRecord(path.c_str(), &bitmap, KeepRows, &rows, &info);
  const int status = fltLoadCMP(&record);
  V_FreeBitmap(&bitmap);
  // A failed load gives an empty vector, so callers first assert that their reference decode is
  // not empty. After that a later failure cannot compare equal to it.
  return status == 1 ? rows : std::vector<uint8_t>();
}

// A CMP file keeps its thumbnail in its stamp block (header flag 0x10,
// between the extension and the coded data, rows of R, G, B): a save with a
// thumbnail is the save without it plus that block, decodes to the same
// image, and gives the thumbnail back exactly; fltSetStampCMP adds or
// replaces the block, keeping the coded data.
TEST_F(CmpMetadata, CmpSavesCarryTheStampInTheirStampBlock) {
  StampBitmap image(64, 48), thumb(20, 10);
  std::vector<uint8_t> bytes[2];
  std::string paths[2];
  for (int withStamp = 0; withStamp < 2; ++withStamp) {
    paths[withStamp] = scratch.dir() + "/stamped" + std::to_string(withStamp) + ".cmp";
    FilterSaveExtras extras = {&thumb.bitmap, 0, 0};
    FilterSaveRecord r;
    memset(&r, 0, sizeof r);
    r.FileName = paths[withStamp].c_str();
    r.Bitmap = &image.bitmap;
    r.Format = 5;
    r.Quality = 20;
    if (withStamp) r.Extras = &extras;
    ASSERT_EQ(fltSaveCMP(&r), 1) << withStamp;
    bytes[withStamp] = ReadFile(paths[withStamp]);
  }
  // The block is three bytes, width, height and bits per pixel, followed by the pixels: 3 + 600 =
  // 603 bytes for a 20 x 10 stamp.
  const size_t block = 3 + 20 * 10 * 3;
  ASSERT_EQ(bytes[1].size(), bytes[0].size() + block);
  EXPECT_EQ(memcmp(bytes[1].data(), "Vork", 4), 0);
  EXPECT_EQ(bytes[0][5] & 0x10, 0);
  EXPECT_EQ(bytes[1][5] & 0x10, 0x10);
  // The header holds, low byte first, the offset at which the marker part starts. It is 46 without
  // a stamp and 46 + 603 = 649 with one, stored as 0x89, 0x02.
  EXPECT_EQ(bytes[1][34] | bytes[1][35] << 8, int(46 + block));  // the marker part moved on
  EXPECT_EQ(bytes[1][46], 20);
  EXPECT_EQ(bytes[1][47], 10);
  EXPECT_EQ(bytes[1][48], 24);
  // Everything behind the header and extension must be the same in both files, merely 603 bytes
  // further on in the stamped one.
  EXPECT_TRUE(std::equal(bytes[0].begin() + 46, bytes[0].end(), bytes[1].begin() + 46 + block));
  const std::vector<uint8_t> decoded = DecodeCmp64x48(paths[0]);
  ASSERT_FALSE(decoded.empty());
  EXPECT_EQ(DecodeCmp64x48(paths[1]), decoded);
  {
    Stamp back(paths[1]);
    ASSERT_EQ(back.status, 1);
    EXPECT_EQ(StampRgb(back.bitmap), StampRgb(thumb.bitmap));
    EXPECT_EQ(back.bitmap.ViewPerspective, 1);
  }
  EXPECT_EQ(Stamp(paths[0]).status, -65);

  // Set on the file without one: the save with it, byte for byte.
  CmpStampRecord set = {paths[0].c_str(), &thumb.bitmap, nullptr, 0};
  ASSERT_EQ(fltSetStampCMP(&set), 1);
  EXPECT_EQ(ReadFile(paths[0]), bytes[1]);
  // Replaced by a smaller one: still decodes, the new stamp reads back.
  StampBitmap small(5, 4);
  CmpStampRecord replace = {paths[0].c_str(), &small.bitmap, nullptr, 0};
  ASSERT_EQ(fltSetStampCMP(&replace), 1);
  // Measured against the save without a stamp: the new block takes 3 + 60 = 63 bytes, so the old
  // 603 must be gone.
  EXPECT_EQ(ReadFile(paths[0]).size(), bytes[0].size() + 3 + 5 * 4 * 3);
  EXPECT_EQ(DecodeCmp64x48(paths[0]), decoded);
  {
    Stamp back(paths[0]);
    ASSERT_EQ(back.status, 1);
    EXPECT_EQ(StampRgb(back.bitmap), StampRgb(small.bitmap));
  }
  // More than 255 pixels a side: refused, the file as it was, no temporary.
  StampBitmap wide(300, 10);
  CmpStampRecord tooWide = {paths[0].c_str(), &wide.bitmap, nullptr, 0};
  const std::vector<uint8_t> before = ReadFile(paths[0]);
  // Counted after the other files of this test exist. The same number is expected after the
  // refused stamp and after the refused save, which therefore may leave neither a temporary nor
  // its output file.
  const size_t files = scratch.Count();
  EXPECT_EQ(fltSetStampCMP(&tooWide), -141);
  EXPECT_EQ(ReadFile(paths[0]), before);
  EXPECT_EQ(scratch.Count(), files);
  FilterSaveExtras wideExtras = {&wide.bitmap, 0, 0};
  FilterSaveRecord r;
  memset(&r, 0, sizeof r);
  const std::string refused = scratch.dir() + "/refused.cmp";
  r.FileName = refused.c_str();
  r.Bitmap = &image.bitmap;
  r.Format = 5;
  r.Quality = 20;
  r.Extras = &wideExtras;
  EXPECT_EQ(fltSaveCMP(&r), -141);
  EXPECT_EQ(scratch.Count(), files);
}

}  // namespace

namespace {

// Adds up the bytes the enumeration hands over, as a measure of how much data the reader was made
// to produce.
int SumSizes(int32_t, uint16_t, uint16_t, uint32_t, const void*, uint32_t size, void* user) {
  *static_cast<uint64_t*>(user) += size;
  return 0;
}

TEST_F(CmpMetadata, HostileHeadsCostNoMoreThanTheirBytes) {
  // 5,000 entries that all point at one 40,000-byte value of the block:
  // copied out in full they would take 200 MB.
  std::vector<uint8_t> block = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const uint16_t count = 5000;
  block.push_back(uint8_t(count)), block.push_back(uint8_t(count >> 8));
  for (uint16_t i = 0; i < count; i++) {
    const uint16_t tag = uint16_t(1000 + i);
    // Type 1 is BYTE, the count 0x9C40 is 40,000 and the offset 10 points just behind the entry
    // count. The range ends at 40,010, inside the block of 60,014 bytes, so each entry taken alone
    // is valid; it is their sum that has to be limited.
    const uint8_t e[12] = {uint8_t(tag), uint8_t(tag >> 8), 1, 0, 0x40, 0x9C, 0, 0, 10, 0, 0, 0};  // BYTE x 40000 at 10
    block.insert(block.end(), e, e + 12);
  }
  block.insert(block.end(), 4, 0);
  std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), block.begin(), block.end());
  std::vector<uint8_t> bare = ReadFile(MetaFixtures::Get().dir + "/bare.jpg");
  // 60,014 bytes of block, 6 of Exif signature and 2 of length make 60,022, which still fits in
  // the 16-bit segment length.
  size_t n = payload.size() + 2;
  std::vector<uint8_t> file = {0xFF, 0xD8, 0xFF, 0xE1, uint8_t(n >> 8), uint8_t(n)};
  file.insert(file.end(), payload.begin(), payload.end());
  file.insert(file.end(), bare.begin() + 2, bare.end());
  std::string path = scratch.dir() + "/overlap.jpg";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  uint64_t total = 0;
  CmpTagRecord r = {};
  r.FileName = path.c_str();
  r.Callback = SumSizes;
  r.User = &total;
  EXPECT_EQ(fltEnumTagsCMP(&r), 1);
  // The limit is 2 * 60,014 + 4,096 = 124,124 bytes, room for three of the 40,000-byte values. The
  // check after it makes sure that the reader does not meet the limit by delivering nothing.
  EXPECT_LE(total, 2 * block.size() + 4096);
  EXPECT_GT(total, 0u);
  // Heads of nothing but fill bytes, or of 70,000 empty segments, are
  // refused as they are.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"fill.jpg", {0xFF, 0xD8}}, {"empty_segments.jpg", {0xFF, 0xD8}}};
  // A marker may be preceded by fill bytes of 0xFF. Here a megabyte of them leads to no marker at
  // all, so the reader has to give up with an error at the end of the data.
  cases[0].bytes.insert(cases[0].bytes.end(), 1 << 20, 0xFF);
  for (int i = 0; i < 70000; i++)
    cases[1].bytes.insert(cases[1].bytes.end(), {0xFF, 0xE5, 0x00, 0x02});
  for (Case& c : cases) {
    std::string p = scratch.dir() + "/" + c.name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
    CmpMarkerRecord m = {p.c_str(), LogMarker, nullptr};
    MarkerLog log;
    m.User = &log;
    EXPECT_EQ(fltGetMarkersCMP(&m), -9) << c.name;
  }
}

}  // namespace

namespace {

TEST_F(CmpMetadata, ConcurrentReadsOfOneFileAgree) {
  std::string path = MetaFixtures::Get().dir + "/exif_thumb.jpg";
  std::vector<std::thread> threads;
  // Four threads raise this counter, so it has to be atomic. They count successes instead of
  // asserting, and the one check after the joins expects 4 * 5 = 20.
  std::atomic<int> good{0};
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&] {
      for (int i = 0; i < 5; i++) {
        Stamp s(path);
        char make[16] = {};
        // The record is built anew in each round because a read overwrites DataSize with the size
        // of the value, which would then be too small or too large as a capacity.
        CmpTagRecord r = TagRecord(path, 0, 271);
        r.Data = make, r.DataSize = sizeof make;
        if (s.status == 1 && s.bitmap.Width == 16 && fltGetTagCMP(&r) == 1 && std::string(make) == "VorkCam" &&
            GetComment(path, 222).second == "A caption")
          good++;
      }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(good.load(), 20);
}

}  // namespace

namespace {

// A 64 x 48 CMP save, with a 20 x 10 stamp block when asked.
std::vector<uint8_t> SaveCmp(const std::string& path, bool stamp) {
  // The save uses a fixed picture and fixed settings, so saves with and without a stamp share
  // their coded data. A failed save gives an empty vector, which the callers assert against.
  StampBitmap image(64, 48), thumb(20, 10);
  FilterSaveExtras extras = {&thumb.bitmap, 0, 0};
  FilterSaveRecord r;
  memset(&r, 0, sizeof r);
  r.FileName = path.c_str();
  r.Bitmap = &image.bitmap;
  r.Format = 5;
  r.Quality = 20;
  if (stamp)
    r.Extras = &extras;
  return fltSaveCMP(&r) == 1 ? ReadFile(path) : std::vector<uint8_t>();
}

// Reads the 24-bit offset of the marker part from the header, low byte first: 46 for a file
// without a stamp, and 0x89 | 0x02 << 8 = 649 with a 20 x 10 one.
size_t MarkerPart(const std::vector<uint8_t>& cmp) { return cmp[34] | cmp[35] << 8 | cmp[36] << 16; }

// The marker part is stored with each byte XORed with 0xA5. XOR undoes itself, so the same step
// also scrambles. It works on its own copy, so the caller's bytes stay as they are.
std::vector<uint8_t> Descrambled(std::vector<uint8_t> bytes) {
  for (uint8_t& b : bytes)
    b ^= 0xA5;
  return bytes;
}

// A CMP file's comment is a COM segment at the front of its marker part
// (after the header, extension and stamp block, scrambled like the rest):
// setting one inserts the segment there and changes nothing else, a second
// set rewrites it, and the image and stamp stay as they were.
TEST_F(CmpMetadata, CmpCommentsLiveInTheMarkerPart) {
  for (bool stamped : {false, true}) {
    SCOPED_TRACE(stamped);
    const std::string path = scratch.dir() + "/c" + std::to_string(stamped) + ".cmp";
    const std::vector<uint8_t> saved = SaveCmp(path, stamped);
    ASSERT_FALSE(saved.empty());
    const size_t part = MarkerPart(saved);
    ASSERT_EQ(part, stamped ? 46u + 3 + 20 * 10 * 3 : 46u);
    const std::vector<uint8_t> decoded = DecodeCmp64x48(path);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(GetComment(path, CMP_COMMENT_JPEG), std::make_pair(0, std::string()));

    // The three texts are set one after another on the same file, while the size is compared with
    // the original save, so each must replace the one before. 300 characters need a length of 302,
    // 0x012E, which uses both length bytes. The empty text still writes a segment of four bytes.
    for (const std::string& text : {std::string("A CMP comment"), std::string(300, 'x'), std::string()}) {
      Comments com;
      com.Set(CMP_COMMENT_JPEG, text);
      ASSERT_EQ(SetComment(path, com), 1);
      const std::vector<uint8_t> now = ReadFile(path);
      ASSERT_EQ(now.size(), saved.size() + 4 + text.size());
      EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + part, now.begin()));  // header, extension, stamp
      std::vector<uint8_t> segment = {0xFF, 0xFE, uint8_t((text.size() + 2) >> 8), uint8_t(text.size() + 2)};
      segment.insert(segment.end(), text.begin(), text.end());
      EXPECT_EQ(Descrambled(std::vector<uint8_t>(now.begin() + part, now.begin() + part + segment.size())), segment);
      EXPECT_TRUE(std::equal(saved.begin() + part, saved.end(), now.begin() + part + segment.size()));
      EXPECT_EQ(GetComment(path, CMP_COMMENT_JPEG), std::make_pair(int(text.size()), text));
      EXPECT_EQ(DecodeCmp64x48(path), decoded);
      Stamp back(path);
      EXPECT_EQ(back.status, stamped ? 1 : -65);
    }
    // Cutting the comment back out of the file gives the save's bytes.
    std::vector<uint8_t> now = ReadFile(path);
    // The last text set was empty, so the segment to cut out is just its marker and length.
    now.erase(now.begin() + part, now.begin() + part + 4);
    EXPECT_EQ(now, saved);
    // A stamp set afterwards moves the marker part, comment and all.
    Comments com;
    com.Set(CMP_COMMENT_JPEG, "beside a new stamp");
    ASSERT_EQ(SetComment(path, com), 1);
    StampBitmap small(5, 4);
    CmpStampRecord set = {path.c_str(), &small.bitmap, nullptr, 0};
    ASSERT_EQ(fltSetStampCMP(&set), 1);
    EXPECT_EQ(GetComment(path, CMP_COMMENT_JPEG).second, "beside a new stamp");
    EXPECT_EQ(DecodeCmp64x48(path), decoded);
    // Whether the file had a stamp before or not, the new 5 x 4 block makes the marker part start
    // at 46 + 63 = 109.
    EXPECT_EQ(MarkerPart(ReadFile(path)), 46u + 3 + 5 * 4 * 3);
  }
}

// What the other exports answer for a CMP file: those that choose by
// format walk its marker part (no Exif or IPTC there), those that choose by
// probe refuse it (-16); IPTC items and APPn segments have no place in it.
TEST_F(CmpMetadata, CmpFilesAnswerWhatTheirMarkerPartHolds) {
  const std::string path = scratch.dir() + "/t.cmp";
  ASSERT_FALSE(SaveCmp(path, true).empty());
  Comments com;
  com.Set(CMP_COMMENT_JPEG, "kept");
  ASSERT_EQ(SetComment(path, com), 1);
  // Taken after the comment is set and compared at the very end, so it covers every refused call
  // in between. The marker list is written to a separate copy to keep this file out of it.
  const std::vector<uint8_t> before = ReadFile(path);
  const std::vector<uint8_t> decoded = DecodeCmp64x48(path);

  EXPECT_EQ(GetComment(path, 222).first, -404);  // IPTC caption
  EXPECT_EQ(GetComment(path, 270).first, -404);  // ImageDescription
  Comments iptc;
  iptc.Set(222, "a caption");
  EXPECT_EQ(SetComment(path, iptc), -809);
  // A marker list: its COM goes in front of the tables, its APP5 not.
  const uint8_t segments[] = {0xFF, 0xE5, 0x00, 0x06, 'a', 'b', 'c', 'd', 0xFF, 0xFE, 0x00, 0x04, 'h', 'i'};
  std::vector<uint8_t> list(8);
  memcpy(list.data(), "VMRK", 4);
  uint32_t size = sizeof segments;
  memcpy(list.data() + 4, &size, 4);
  list.insert(list.end(), segments, segments + sizeof segments);
  const std::string listed = scratch.dir() + "/listed.cmp";
  system(("cp '" + path + "' '" + listed + "'").c_str());
  Comments none;
  ASSERT_EQ(SetComment(listed, none, list.data()), 1);
  // Six bytes more is the size of the COM segment: two of marker, two of length and "hi".
  EXPECT_EQ(ReadFile(listed).size(), before.size() + 6);
  EXPECT_EQ(GetComment(listed, CMP_COMMENT_JPEG), std::make_pair(2, std::string("hi")));
  EXPECT_EQ(DecodeCmp64x48(listed), decoded);

  char buffer[64];
  CmpTagRecord tag = TagRecord(path, 0, 271);
  tag.Data = buffer, tag.DataSize = sizeof buffer;
  EXPECT_EQ(fltGetTagCMP(&tag), -404);
  // The record of the read is reused for a write: four ASCII characters, "Cam" and its terminator.
  // The write stops at the format (-1893), while the delete that follows is answered by the probe
  // (-16).
  tag.Type = 2, tag.Count = 4, tag.DataSize = 4;
  memcpy(buffer, "Cam", 4);
  EXPECT_EQ(fltSetTagCMP(&tag), -1893);
  EXPECT_EQ(fltDeleteTagCMP(&tag), -16);
  CmpTagRecord all = TagRecord(path, 0, 0);
  all.Callback = LogTag;
  TagLog log;
  all.User = &log;
  EXPECT_EQ(fltEnumTagsCMP(&all), -16);
  CmpCommentRecord del = {};
  del.FileName = path.c_str();
  del.CommentNumber = CMP_COMMENT_JPEG;
  EXPECT_EQ(fltDeleteCommentCMP(&del), -16);
  MarkerLog markers;
  CmpMarkerRecord walk = {path.c_str(), LogMarker, &markers};
  EXPECT_EQ(fltGetMarkersCMP(&walk), -16);
  EXPECT_EQ(ReadFile(path), before);
}

// Forms without a marker part have no comment place; hostile heads and
// marker parts are refused without touching the file; a failed write
// leaves the original and no partial copy.
TEST_F(CmpMetadata, CmpHeadsOutsideTheMarkerReadersReach) {
  const std::string path = scratch.dir() + "/h.cmp";
  const std::vector<uint8_t> saved = SaveCmp(path, false);
  ASSERT_FALSE(saved.empty());
  // Writes an edited copy of the good save over the file and returns the bytes written. Starting
  // from the untouched save each time keeps the edits of one case out of the next.
  auto with = [&](const std::function<void(std::vector<uint8_t>&)>& edit) {
    std::vector<uint8_t> b = saved;
    edit(b);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), b.size());
    return b;
  };
  // The edits hit single header or marker bytes. 0x7F at 36 is the top byte of the marker offset
  // and moves it past 8 million; 40 at 34 puts it below 46. Bytes 48 and 49 are the first
  // segment's length, set to 0xFFF0 after descrambling, and a 0 at 46 descrambles to 0xA5, which
  // starts no marker.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    int get, set;
  } cases[] = {
      {"old form", [](std::vector<uint8_t>& b) { memcpy(b.data(), "VORK", 4); }, 0, -809},
      {"no marker segments", [](std::vector<uint8_t>& b) { b[24] = 0; }, 0, -809},
      {"marker part past the end", [](std::vector<uint8_t>& b) { b[36] = 0x7F; }, -9, -9},
      {"marker part inside the extension", [](std::vector<uint8_t>& b) { b[34] = 40; }, -9, -9},
      {"bad magic", [](std::vector<uint8_t>& b) { b[3] = 'x'; }, -9, -9},
      {"segment past the end", [](std::vector<uint8_t>& b) { b[48] = 0xFF ^ 0xA5, b[49] = 0xF0 ^ 0xA5; }, -9, -9},
      {"cut in the marker part", [](std::vector<uint8_t>& b) { b.resize(60); }, -9, -9},
      {"no marker at the start", [](std::vector<uint8_t>& b) { b[46] = 0; }, -9, -9},
      {"70,000 empty comments",
       [](std::vector<uint8_t>& b) {
         // Each comment is FF FE 00 02 once descrambled, a COM segment with no text. They go in at
         // 46, where the marker part of this save without a stamp begins, so the walk meets them
         // first.
         std::vector<uint8_t> com;
         for (int i = 0; i < 70000; i++)
           com.insert(com.end(), {0xFF ^ 0xA5, 0xFE ^ 0xA5, 0 ^ 0xA5, 2 ^ 0xA5});
         b.insert(b.begin() + 46, com.begin(), com.end());
       },
       -9, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = with(c.edit);
    EXPECT_EQ(GetComment(path, CMP_COMMENT_JPEG).first, c.get);
    Comments com;
    com.Set(CMP_COMMENT_JPEG, "no place");
    EXPECT_EQ(SetComment(path, com), c.set);
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(scratch.Count(), 1u);
  }
  // A write that fails half way, as on a full disk.
  with([](std::vector<uint8_t>&) {});
  // The call before this put the good save back, so the comment could be set if there were room.
  // Half the file's size as the limit makes the write fail part way through the new copy.
  EXPECT_TRUE(SetCommentReportsFullDisk(path, saved.size() / 2));
  EXPECT_EQ(ReadFile(path), saved);
  EXPECT_EQ(scratch.Count(), 1u);
}

}  // namespace

namespace {

// The first pixel of every page, as ImageMagick reads the file.
std::string PageColours(const std::string& path) {
  // The format string is applied to each page in turn and ends with a space, so the result lists
  // the pages in file order, such as "srgb(255,0,0) srgb(0,0,255) ".
  return Shell("identify -format '%[pixel:p{0,0}] ' '" + path + "' 2>/dev/null");
}

int DeletePage(const std::string& path, int32_t page) {
  CmpDeletePageRecord r = {path.c_str(), page};
  return fltDeletePage(&r);
}

}  // namespace

// Pages leave classic and BigTIFF files of either byte order (ImageMagick
// reads the rest, and tiffinfo finds no fault); what cannot be removed
// leaves the file as it was and no temporary beside it.
TEST_F(CmpMetadata, DeletePageOfTiffFiles) {
  // The output text goes directly in front of the quoted path, where ImageMagick reads the prefix
  // as the format to write. Together the four kinds cover classic and BigTIFF in both byte orders.
  struct Kind {
    const char* name;
    const char* output;
  } kinds[] = {{"le.tif", "TIFF:"},
               {"be.tif", "-define tiff:endian=msb TIFF:"},
               {"big_le.tif", "TIFF64:"},
               {"big_be.tif", "-define tiff:endian=msb TIFF64:"}};
  // A null list of colours marks a page number that must be refused; the test then compares the
  // whole file with its earlier bytes instead of looking at the pages.
  struct Case {
    int page;
    int status;
    const char* left;
  } cases[] = {{2, VK_SUCCESS, "srgb(255,0,0) srgb(0,0,255) "},
               {1, VK_SUCCESS, "srgb(0,255,0) srgb(0,0,255) "},
               {3, VK_SUCCESS, "srgb(255,0,0) srgb(0,255,0) "},
               {4, VK_ERR_TAG_ABSENT, nullptr},
               {0, VK_ERR_INVALID_PARAMETER, nullptr}};
  for (const Kind& k : kinds) {
    const std::string path = scratch.dir() + "/" + k.name;
    for (const Case& c : cases) {
      // The file is written again for each case, so each deletion starts from three pages: red,
      // lime, blue.
      ASSERT_EQ(system(("convert -size 16x8 xc:red xc:lime xc:blue " + std::string(k.output) + "'" + path + "'").c_str()),
                0);
      const std::vector<uint8_t> before = ReadFile(path);
      const size_t files = scratch.Count();
      EXPECT_EQ(DeletePage(path, c.page), c.status) << k.name << " page " << c.page;
      EXPECT_EQ(scratch.Count(), files) << k.name;
      if (!c.left) {
        // Comparing inside EXPECT_TRUE keeps a failure from printing both files byte by byte,
        // which EXPECT_EQ would do for vectors.
        EXPECT_TRUE(ReadFile(path) == before) << k.name << " page " << c.page;
        continue;
      }
      EXPECT_EQ(PageColours(path), c.left) << k.name << " page " << c.page;
      EXPECT_EQ(TifComCountFilePages(path.c_str()), 2) << k.name;
      // The order of the redirections matters: stderr is sent to the pipe first and stdout is then
      // thrown away, so grep sees the messages alone. Reversed, both would be discarded and the
      // count would be 0 in any case.
      EXPECT_EQ(Shell("tiffinfo '" + path + "' 2>&1 >/dev/null | grep -ci error"), "0\n") << k.name;
    }
    // Down to one page, which stays.
    ASSERT_EQ(DeletePage(path, 1), VK_SUCCESS);
    // The last case above was refused and left three pages. Removing page 1 leaves lime and blue,
    // and removing page 2 of those leaves lime, the page that must then stay.
    ASSERT_EQ(DeletePage(path, 2), VK_SUCCESS);
    EXPECT_EQ(PageColours(path), "srgb(0,255,0) ") << k.name;
    const std::vector<uint8_t> last = ReadFile(path);
    EXPECT_EQ(DeletePage(path, 1), VK_ERR_NOT_AVAILABLE) << k.name;
    EXPECT_TRUE(ReadFile(path) == last) << k.name;
  }
  // JPEG files hold their one page; no file, no record.
  const std::string jpeg = scratch.Copy("plain.jpg");
  const std::vector<uint8_t> before = ReadFile(jpeg);
  // A JPEG file gets the same answer as a TIFF file that is down to its last page.
  EXPECT_EQ(DeletePage(jpeg, 1), VK_ERR_NOT_AVAILABLE);
  EXPECT_TRUE(ReadFile(jpeg) == before);
  EXPECT_EQ(DeletePage(scratch.dir() + "/absent.tif", 1), VK_ERR_FILE_NOT_OPENED);
  EXPECT_EQ(fltDeletePage(nullptr), VK_ERR_INVALID_PARAMETER);
}
