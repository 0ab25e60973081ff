// Goal: the body document plus the attachment walk of a 20 MB MIME message
// with 40 base64 attachments at most 1x the time Python's
// email.message_from_binary_file with get_payload(decode=True) on every part
// takes on it, side by side.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "PstFilter.h"
#include "PstMessage.h"

namespace {

// Writes two Python scripts to a temporary directory, has the first build the message, and times
// two loads of it against the second script. The first load must find an HTML body; the second
// passes the attachments to a callback that adds up their sizes. Both sides share one `ok`, so a
// failure on either voids the figures. The byte total left by the last run is checked before a
// ratio is printed.
int Count(void* user, AccountedBuffer* data, PstText*, PropertyList*) {
  *static_cast<uint64_t*>(user) += data->Size();
  return 1;
}

// 40 parts of 375,000 random bytes are 15,000,000 bytes, and base64 turns 3 bytes into 4, which
// gives the 20 MB of the file. Lines end in CRLF. A change of the part count or size must be
// carried to the checks in `kAnchor` and main.
const char kMake[] =
    "import os, sys\n"
    "from email.mime.multipart import MIMEMultipart\n"
    "from email.mime.text import MIMEText\n"
    "from email.mime.application import MIMEApplication\n"
    "from email.policy import compat32\n"
    "m = MIMEMultipart('mixed')\n"
    "m['From'] = 'Bench <bench@example.com>'\n"
    "m['To'] = 'Reader <reader@example.com>'\n"
    "m['Subject'] = 'Forty attachments'\n"
    "m.attach(MIMEText('<html><body><p>Body of the bench message.</p></body></html>', 'html'))\n"
    "for i in range(40):\n"
    "    a = MIMEApplication(os.urandom(375000), 'octet-stream')\n"
    "    a.add_header('Content-Disposition', 'attachment', filename='part%02d.bin' % i)\n"
    "    m.attach(a)\n"
    "open(sys.argv[1], 'wb').write(m.as_bytes(policy=compat32.clone(linesep='\\r\\n')))\n";

// The sum takes in the HTML body as well as the 15,000,000 attachment bytes, so it comes out just
// above the limit. The assert makes the script exit non-zero if parts were not decoded.
const char kAnchor[] =
    "import email, sys\n"
    "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
    "n = sum(len(p.get_payload(decode=True) or b'') for p in m.walk() if not p.is_multipart())\n"
    "assert n > 15000000\n";

}  // namespace

int main() {
  char dir[] = "/tmp/pst_mime_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string message = std::string(dir) + "/bench.eml";
  const std::string make = std::string(dir) + "/make.py", anchorScript = std::string(dir) + "/anchor.py";
  if (FILE* f = std::fopen(make.c_str(), "w")) {
    std::fputs(kMake, f);
    std::fclose(f);
  }
  if (FILE* f = std::fopen(anchorScript.c_str(), "w")) {
    std::fputs(kAnchor, f);
    std::fclose(f);
  }
  // A script that could not be written also ends here, since Python then fails to open it.
  if (std::system(("/usr/bin/python3 " + make + " " + message).c_str()) != 0) return 1;
  bool ok = true;
  uint64_t delivered = 0;
  auto ours = [&] {
    PstBlock block;
    block.tempFileMode = 0;
    int32_t format = kPstFormatMime, index = 0, kind = kBodyNone;
    ok = ok && pstmsg::LoadMessage(message.c_str(), &block, &format, &index, &kind, 0, -1, nullptr) == 1 &&
         kind == kBodyHtml;
    PstBlock walk;
    // Set back in each run, because the callback only ever adds to it.
    delivered = 0;
    AttachmentRequest every = {-1, 1, Count, &delivered};
    // LoadMessage takes the format by address, so it is set again before the second call.
    format = kPstFormatMime;
    ok = ok && pstmsg::LoadMessage(message.c_str(), &walk, &format, &index, &kind, 1, -1, &every) == 1 &&
         walk.attachmentCount == 40;
  };
  auto anchor = [&] { ok = ok && std::system(("/usr/bin/python3 " + anchorScript + " " + message).c_str()) == 0; };
  double oursBest = 1e9, anchorBest = 1e9;
  vkbench::BestAlternating(3, ours, anchor, &oursBest, &anchorBest);
  std::system(("rm -rf " + std::string(dir)).c_str());
  // An exact match with 40 x 375,000 = 15,000,000 catches a lost attachment as well as one decoded
  // to the wrong length.
  if (!ok || delivered != 40u * 375000u) {
    std::printf("a run failed (%llu bytes delivered)\n", static_cast<unsigned long long>(delivered));
    return 1;
  }
  const double ratio = oursBest / anchorBest;
  std::printf("20 MB message, 40 attachments: loader %.1f ms, Python email %.0f ms, ratio %.3f (goal 1)\n",
              oursBest * 1000, anchorBest * 1000, ratio);
  return ratio <= 1.0 ? 0 : 2;
}
