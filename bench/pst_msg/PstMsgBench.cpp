// Goal: reading a 50 MB MSG file with 20 attachments (the body document and
// the attachment information) at most 0.5x the time msgconvert takes to
// convert it to .eml, side by side.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "BenchTiming.h"
#include "CompoundFile.h"
#include "PstAttachments.h"
#include "PstFilter.h"
#include "PstMessage.h"

namespace {

// Builds an MSG file through the compound-file functions, then times two loads of it against
// msgconvert. Write lays out the message streams and one storage per attachment, using Put for
// each stream and U16 for the text values. The first load must choose the HTML body, although a
// plain one is there too; the second collects an entry per attachment. The sum of the entry sizes
// from the last run is checked before the ratio is reported.
std::string U16(const std::string& a) {
  std::string out;
  for (char c : a) {
    // A zero after each byte gives UTF-16LE for ASCII text, and two more zeros end the string:
    // "Hi" becomes 48 00 69 00 00 00.
    out += c;
    out += '\0';
  }
  return out + std::string(2, '\0');
}

// True only if the stream opened and took all the bytes. The stream is freed after a short write
// too.
bool Put(CfbFile** f, const std::string& path, const std::string& bytes) {
  CfbStream* s = nullptr;
  CfbFile_OpenStreamTo(&s, f, path, true, static_cast<int32_t>(bytes.size()));
  const bool ok = s && CfbStream_WriteIfOpen(s, bytes.data(), bytes.size()) == bytes.size();
  if (s) CfbStream_Free(s);
  return ok;
}

// Stream names ending in 001F take text from U16, and those ending in 0102 take raw bytes; the
// ending must fit the value. The first Put that fails stops the rest through `ok`, but the file
// object is still deleted.
bool Write(const std::string& path) {
  CfbFile* f = nullptr;
  CfbFile_NewFromPath(&f, path.c_str());
  if (!f || !CfbFile_OpenPtr(&f, true, true)) return false;
  bool ok = Put(&f, "/__substg1.0_0037001F", U16("Twenty attachments")) &&
            Put(&f, "/__substg1.0_0C1A001F", U16("Bench Sender")) &&
            Put(&f, "/__substg1.0_0E04001F", U16("Bench Reader")) &&
            Put(&f, "/__substg1.0_1000001F", U16("The plain body of the bench message.")) &&
            Put(&f, "/__substg1.0_10130102", "<html><body><p>The body of the bench message.</p></body></html>") &&
            Put(&f, "/__properties_version1.0", std::string(32, '\0'));
  // The fixed seed gives the same attachment bytes each time the bench runs.
  std::mt19937 rng(7);
  for (int i = 0; ok && i < 20; ++i) {
    char name[64];
    // The storage number is hexadecimal and the file name below is decimal: attachment 10 is
    // #0000000A but part10.bin. The closing slash lets the stream names be appended directly.
    snprintf(name, sizeof name, "/__attach_version1.0_#%08X/", i);
    std::string data(2500000, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    char file[32];
    snprintf(file, sizeof file, "part%02d.bin", i);
    ok = Put(&f, std::string(name) + "__properties_version1.0", std::string(8, '\0')) &&
         Put(&f, std::string(name) + "__substg1.0_3707001F", U16(file)) &&
         Put(&f, std::string(name) + "__substg1.0_37010102", data);
  }
  ok = ok && CfbFile_Flush(&f);
  CfbFile_Delete(&f);
  return ok;
}

}  // namespace

int main() {
  char dir[] = "/tmp/pst_msg_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string msg = std::string(dir) + "/bench.msg";
  if (!Write(msg)) return 1;
  bool ok = true;
  uint64_t listed = 0;
  auto ours = [&] {
    PstBlock block;
    block.tempFileMode = 0;
    int32_t format = kPstFormatMsg, index = 0, kind = kBodyNone;
    ok = ok && pstmsg::LoadMessage(msg.c_str(), &block, &format, &index, &kind, 0, -1, nullptr) == 1 &&
         kind == kBodyHtml;
    AttachmentEntryList entries(5, true);
    AttachmentRequest info = {-1, 1, pstmsg::CollectAttachment, &entries};
    PstBlock walk;
    format = kPstFormatMsg;
    ok = ok && pstmsg::LoadMessage(msg.c_str(), &walk, &format, &index, &kind, 1, -1, &info) == 1;
    listed = 0;
    for (uint64_t i = 0; i < entries.Count(); ++i) {
      listed += entries[i].size;
      // The size is read first, then the entry is released; this is done for each one before the
      // list goes out of scope.
      AttachmentInfoEntry_Release(&entries[i]);
    }
  };
  const std::string eml = std::string(dir) + "/bench.eml";
  auto anchor = [&] {
    ok = ok && std::system(("cd " + std::string(dir) + " && msgconvert --outfile " + eml + " " + msg +
                            " >/dev/null 2>&1").c_str()) == 0;
  };
  double oursBest = 1e9, anchorBest = 1e9;
  vkbench::BestAlternating(3, ours, anchor, &oursBest, &anchorBest);
  std::system(("rm -rf " + std::string(dir)).c_str());
  // 20 x 2,500,000 = 50,000,000 bytes. The sizes come from the entries, so this checks what was
  // listed, not the content.
  if (!ok || listed != 20u * 2500000u) {
    std::printf("a run failed (%llu bytes listed)\n", static_cast<unsigned long long>(listed));
    return 1;
  }
  const double ratio = oursBest / anchorBest;
  std::printf("50 MB MSG, 20 attachments: loader %.1f ms, msgconvert %.0f ms, ratio %.3f (goal 0.5)\n",
              oursBest * 1000, anchorBest * 1000, ratio);
  return ratio <= 0.5 ? 0 : 2;
}
