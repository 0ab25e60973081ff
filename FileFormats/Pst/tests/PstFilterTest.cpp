// Entry points with a recording stand-in for the message loader and host
// functions in the records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "PendingPstLoader.h"
#include "PstAttachments.h"
#include "PstFilter.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

extern "C" int fltInfo(FilterInfoRecord*);
extern "C" int fltLoad(FilterLoadRecord*);
extern "C" int fltFreeData(void*, int32_t);
extern "C" int fltExtractAttachment(AttachmentExtractRecord*);
extern "C" int fltGetAttachmentInfo(AttachmentInfoRequest*);

namespace {
// Allocates one byte more than the text and copies just the text, so the terminating zero is
// whatever the allocation put in the last byte. The caller owns the result.
char* CopyText(const std::string& s) {
  char* t = static_cast<char*>(V_LocalAllocInit(s.size() + 1, 1, VK_SRC));
  memcpy(t, s.data(), s.size());
  return t;
}
}  // namespace

// Recording stand-ins of the attachment callbacks built elsewhere.
__attribute__((weak)) int AttachmentExtractRecord_Take(void* user, AccountedBuffer* data, PstText*, PropertyList*) {
  // The length is read before Detach takes the bytes out of the buffer. Returning 2 ends the
  // loader's walk, which goes on after a 1, and the test below shows that fltExtractAttachment
  // turns it into success.
  auto* r = static_cast<AttachmentExtractRecord*>(user);
  r->resultLength = data->Size();
  r->resultData = data->Detach();
  return 2;
}

// Builds an entry whose two pairs try the colon rule of fltGetAttachmentInfo: "Content-ID:" has a
// trailing colon to lose, while "=" is a single character that must stay. The number comes from
// the entries collected so far, so the first is 1. The strings and the pair array are separate
// allocations that belong to the entry and go with its release.
__attribute__((weak)) int AttachmentEntryList_Collect(void* user, AccountedBuffer* data, PstText*, PropertyList*) {
  auto* list = static_cast<AttachmentEntryList*>(user);
  AttachmentInfoEntry e = {};
  e.number = list->Count() + 1;
  e.fileName = CopyText(std::string(reinterpret_cast<char*>(data->Bytes()), data->Size()));
  e.size = data->Size();
  e.pairCount = 2;
  e.pairs = static_cast<NameValuePair*>(V_LocalAllocInit(2, sizeof(NameValuePair), VK_SRC));
  strcpy(e.pairs[0].name, "Content-ID:");
  strcpy(e.pairs[0].value, "cid1");
  strcpy(e.pairs[1].name, "=");
  return list->Append(e);
}

namespace {

// What the recording loader should answer and what it saw. SetUp resets it field by field because
// the atomic counter makes the struct unassignable.
struct LoaderLog {
  std::atomic<int> calls{0};
  int32_t format = 0;
  int32_t total = 3;
  int32_t bodyKind = kBodyText;
  int status = VK_SUCCESS;
  int attachments = 2;
} g_loader;

// What the host functions saw last and what they should answer. It has no atomics, so SetUp can
// assign a new one, but the threaded test must keep away from it.
struct HostLog {
  int calls = 0;
  std::string body, path;
  uint32_t optionFlags = 0;
  void* subBlockIn = nullptr;
  int32_t xResolution = 150;
  int status = VK_SUCCESS;
  bool giveBlock = true;
} g_host;

// One block per zero-based message index. The tests compare addresses to tell whose block was
// cached or handed back; the arrays are static, so nothing may free them.
char g_loaderBlocks[8][8];
// Set while several threads load. The recording loader then leaves out its write to the plain
// format field, which would be a data race.
std::atomic<bool> g_concurrent{false};
std::atomic<int> g_concurrentLoads{0};

}  // namespace

// Answers in one of two ways. With a request it hands matching attachments to the callback and
// leaves the index and body alone; without one it clamps the index, writes it back and fills the
// body with "message " and that index. Being weak, it gives way to a strong definition at link
// time.
__attribute__((weak)) int Pst_LoadMessage(const char*, PstBlock* block, int32_t* format, int32_t* index,
                                          int32_t* bodyKind, int32_t plainText, int64_t,
                                          const AttachmentRequest* request) {
  ++g_loader.calls;
  if (!g_concurrent) g_loader.format = *format;
  if (g_loader.status != VK_SUCCESS) return g_loader.status;
  block->inputFormat = *format;
  block->messageCount = g_loader.total;
  if (request) {
    for (int i = 1; i <= g_loader.attachments; ++i) {
      // Numbers count from 1 and -1 asks for every attachment. Number 2 with index 1 delivers the
      // single text "att2@1".
      if (request->number != -1 && request->number != i) continue;
      AccountedBuffer data(16);
      const std::string bytes = "att" + std::to_string(i) + "@" + std::to_string(*index);
      data.AppendBytes(bytes.data(), bytes.size());
      const int r = request->callback(request->user, &data, nullptr, nullptr);
      // A callback result other than 1 stops the walk and becomes the status of the whole load.
      if (r != 1) return r;
    }
    // A number that matches nothing also ends here, for instance 3 with two attachments. The entry
    // point has to notice by itself that no bytes arrived.
    return VK_SUCCESS;
  }
  if (*index >= g_loader.total) *index = g_loader.total - 1;
  if (*index < 0) *index = 0;
  const std::string text = "message " + std::to_string(*index);
  // The caller may pass a block that was filled before; without the reset the new text would
  // follow the old one.
  block->body.length = 0;
  block->body.AppendBytes(text.data(), text.size());
  *bodyKind = plainText ? kBodyText : g_loader.bodyKind;
  return VK_SUCCESS;
}

namespace {

// Gives a fixed answer for both information functions. The format 316 differs from the 385 to 387
// the tests expect in the file information, so those checks prove that the entry point puts its
// own format in afterwards.
void Answer(FilterFileInfo* info, FilterLoadOptions* options) {
  ++g_host.calls;
  g_host.optionFlags = options->Flags;
  g_host.subBlockIn = (options->Flags & VK_LO_SUBBLOCK_SUPPLIED) ? options->SubBlock : nullptr;
  info->Format = 316;
  info->PageNumber = 1;
  info->TotalPages = 2;
  info->Width = 1275;
  info->Height = 1650;
  info->XResolution = g_host.xResolution;
  info->YResolution = 150;
  info->SizeDisk = 1275ull * 1650 * 3;
  if (g_host.giveBlock) {
    // The last digit of the body picks the block, so "message 2" yields g_loaderBlocks[2] and an
    // empty body yields the first. Bodies must therefore end in a digit from 0 to 7.
    const int n = static_cast<int>(g_host.body.empty() ? 0 : g_host.body.back() - '0');
    info->SubBlock = g_loaderBlocks[n];
    info->SubBlockSize = 8;
    info->SubBlockKind = 7;
  }
}

int HostInfoFromMemory(const void* data, FilterFileInfo* info, uint32_t, uint64_t length, uint32_t,
                       FilterLoadOptions* options) {
  g_host.body.assign(static_cast<const char*>(data), length);
  Answer(info, options);
  return g_host.status;
}

// Keeps the path for the temporary-file test and reads up to 64 bytes of the file at once, while
// it still exists. A file that cannot be opened leaves the body empty.
int HostInfoByPath(const char* path, FilterFileInfo* info, uint32_t, uint32_t, FilterLoadOptions* options) {
  g_host.path = path;
  FILE* f = fopen(path, "rb");
  char buf[64] = {};
  size_t n = f ? fread(buf, 1, sizeof buf, f) : 0;
  if (f) fclose(f);
  g_host.body.assign(buf, n);
  Answer(info, options);
  return g_host.status;
}

int HostLoadMemory(const void* data, BITMAPHANDLE*, uint32_t, int32_t, int32_t, int32_t, RowCallback, void*,
                   uint64_t length, FilterLoadOptions* options, FilterFileInfo*) {
  ++g_host.calls;
  g_host.body.assign(static_cast<const char*>(data), length);
  g_host.subBlockIn = (options->Flags & VK_LO_SUBBLOCK_SUPPLIED) ? options->SubBlock : nullptr;
  return VK_SUCCESS;
}

// Touches nothing shared but the atomic counter, since four threads call it together. The expected
// bodies, "message 0" to "message 2", are nine bytes long.
int HostLoadMemoryShared(const void* data, BITMAPHANDLE*, uint32_t, int32_t, int32_t, int32_t, RowCallback,
                         void*, uint64_t length, FilterLoadOptions*, FilterFileInfo*) {
  // Only this call's own bytes are looked at.
  if (length == 9 && memcmp(data, "message ", 8) == 0) ++g_concurrentLoads;
  return VK_SUCCESS;
}

// Runs the entry points on a small file in a directory of its own. The slot, options and settings
// live as long as the test, so consecutive Info calls see what earlier ones cached.
class PstEntryPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    g_loader.calls = 0;
    g_loader.format = 0;
    g_loader.total = 3;
    g_loader.bodyKind = kBodyText;
    g_loader.status = VK_SUCCESS;
    g_loader.attachments = 2;
    g_host = HostLog();
    char tmpl[] = "/tmp/pst_entry_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
    store_ = Write("store.pst", std::string("!BDN") + std::string(60, 'x'));
  }
  void TearDown() override {
    // A slot holds either a list or the PST block itself. In a list, the tag in a block's first
    // four bytes picks out the blocks that fltFreeData may release; the static loader blocks are
    // skipped. The list goes last because the loop still reads it.
    if (slot_.Block && slot_.Kind == VK_KIND_LIST) {
      auto* list = static_cast<FilterDataList*>(slot_.Block);
      for (int i = 0; i < list->Count; ++i)
        if (list->Entries[i].Block && *static_cast<uint32_t*>(list->Entries[i].Block) == kPstBlockTag)
          fltFreeData(list->Entries[i].Block, 0);
      V_LocalFree(list, __LINE__, __FILE__);
    } else if (slot_.Block == pstBlock_ && pstBlock_) {
      fltFreeData(slot_.Block, 0);
    }
    if (h_ != VK_INVALID_RHANDLE) V_RedirectedClose(h_);
    std::system(("rm -rf " + dir_).c_str());
  }
  std::string Write(const char* name, const std::string& bytes) {
    const std::string p = dir_ + "/" + name;
    FILE* f = fopen(p.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return p;
  }
  // Opens the file and calls fltInfo with a one-based message number. The record and file
  // information are zeroed each time, so values found in them afterwards come from this call, even
  // when it was answered from the cache. Passing false for withSlot leaves nothing cached between
  // calls.
  int Info(const std::string& path, int messageNumber, bool withSlot = true) {
    if (h_ != VK_INVALID_RHANDLE) V_RedirectedClose(h_);
    h_ = V_RedirectedOpenA(path.c_str(), 0, 256);
    memset(&rec_, 0, sizeof rec_);
    memset(&fi_, 0, sizeof fi_);
    rec_.FileName = path.c_str();
    rec_.File = static_cast<int64_t>(h_);
    rec_.FileInfo = &fi_;
    rec_.Slot = withSlot ? &slot_ : nullptr;
    rec_.Options = &options_;
    rec_.InfoFromMemory = HostInfoFromMemory;
    rec_.FileInfoByPath = HostInfoByPath;
    rec_.Settings = settings_;
    rec_.MessageNumber = messageNumber;
    const int st = fltInfo(&rec_);
    pstBlock_ = static_cast<PstBlock*>(FilterData_FindBlockForTest());
    return st;
  }
  // Finds the PST block whether the slot holds it directly or as entry 0 of a list. The tag is
  // tested first, before the memory is read as a list.
  void* FilterData_FindBlockForTest() {
    if (!slot_.Block) return nullptr;
    if (*static_cast<uint32_t*>(slot_.Block) == kPstBlockTag) return slot_.Block;
    if (slot_.Kind != VK_KIND_LIST) return nullptr;
    auto* list = static_cast<FilterDataList*>(slot_.Block);
    return list->Entries[0].Block;
  }
  // Tests fetch the list again after another Info call, because it can grow: its count goes from 2
  // to 4 once message 3 is asked for.
  FilterDataList* List() {
    return slot_.Kind == VK_KIND_LIST ? static_cast<FilterDataList*>(slot_.Block) : nullptr;
  }

  std::string dir_, store_;
  VKRHANDLE h_ = VK_INVALID_RHANDLE;
  FilterInfoRecord rec_;
  FilterFileInfo fi_;
  FilterDataSlot slot_ = {};
  FilterLoadOptions options_ = {};
  RenderSettings settings_ = {};
  PstBlock* pstBlock_ = nullptr;
};

TEST_F(PstEntryPoints, IdentificationOfTheInput) {
  // Eleven bytes are too few to identify, so the call fails before the loader runs.
  EXPECT_EQ(VK_ERR_FILE_READ, Info(Write("short.bin", std::string(11, 'a')), 1, false));
  EXPECT_EQ(0, g_loader.calls);
  const std::string cfb = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(40, 0);
  struct Case { std::string bytes; int format; } cases[] = {
      {"!BDN" + std::string(20, 'z'), 385}, {cfb, 386}, {"From: a@b\r\n\r\nbody", 387}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "in" + std::to_string(n++) + ".bin";
    ASSERT_EQ(VK_SUCCESS, Info(Write(name.c_str(), c.bytes), 1, false)) << c.format;
    EXPECT_EQ(c.format, g_loader.format);
    EXPECT_EQ(c.format, fi_.Format);
  }
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fltInfo(nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fltLoad(nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fltFreeData(nullptr, 0));
}

TEST_F(PstEntryPoints, MessageIndexIsWrittenBackZeroBased) {
  // The number 9 becomes index 8, which the loader clamps to 2, the last of three messages; 0 ends
  // at the first message like 1.
  struct Case { int number, back; } cases[] = {{2, 1}, {0, 0}, {9, 2}, {1, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(VK_SUCCESS, Info(store_, c.number, false));
    EXPECT_EQ(c.back, rec_.MessageNumber) << c.number;
    EXPECT_EQ(3, fi_.MessageCount);
  }
  g_loader.status = VK_ERR_PST_EMPTY_STORE;
  // The loader's own status travels in DetailStatus, while the return value just says that a
  // detail is there.
  EXPECT_EQ(VK_ERR_DETAIL_STORED, Info(store_, 1, false));
  EXPECT_EQ(VK_ERR_PST_EMPTY_STORE, rec_.DetailStatus);
}

// Entry 0 holds the PST block and entry n the host's block for message n. Asking for message 3
// after message 1 therefore gives a list of four with entry 2 left empty.
TEST_F(PstEntryPoints, SlotHoldsTheBlockAndTheLoadersBlockAtEntryNPlusOne) {
  ASSERT_EQ(VK_SUCCESS, Info(store_, 1));
  FilterDataList* list = List();
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(2, list->Count);
  EXPECT_EQ(kPstBlockTag, *static_cast<uint32_t*>(list->Entries[0].Block));
  EXPECT_EQ(g_loaderBlocks[0], list->Entries[1].Block);
  EXPECT_EQ(7, list->Entries[1].Kind);
  // Another message converts anew into the block; its loader block goes to entry 3.
  ASSERT_EQ(VK_SUCCESS, Info(store_, 3));
  EXPECT_EQ("message 2", g_host.body);
  list = List();
  ASSERT_EQ(4, list->Count);
  EXPECT_EQ(g_loaderBlocks[2], list->Entries[3].Block);
  EXPECT_EQ(nullptr, list->Entries[2].Block);
  // Asking for message 1 again hands the host its own cached block.
  ASSERT_EQ(VK_SUCCESS, Info(store_, 1));
  EXPECT_EQ(g_loaderBlocks[0], g_host.subBlockIn);
  EXPECT_TRUE(g_host.optionFlags & VK_LO_SUBBLOCK_SUPPLIED);
  // fltLoad takes the loader's block of the message asked.
  FilterLoadRecord load;
  memset(&load, 0, sizeof load);
  FilterFileInfo fi = {};
  load.FileName = store_.c_str();
  load.Slot = &slot_;
  load.FileInfo = &fi;
  load.Options = &options_;
  load.LoadBitmapMemory = HostLoadMemory;
  load.MessageNumber = 1;
  ASSERT_EQ(VK_SUCCESS, fltLoad(&load));
  EXPECT_EQ("message 0", g_host.body);
  EXPECT_EQ(g_loaderBlocks[0], g_host.subBlockIn);
  // The PST block holds message 1 at this point. Loading message 2 must cost one more conversion
  // and must not pass on the cached block of another message.
  const int loads = g_loader.calls;
  load.MessageNumber = 2;  // not the block's message: converted for this call only
  ASSERT_EQ(VK_SUCCESS, fltLoad(&load));
  EXPECT_EQ(loads + 1, g_loader.calls);
  EXPECT_EQ("message 1", g_host.body);
  EXPECT_EQ(nullptr, g_host.subBlockIn);
}

// The two counters separate the two caches: an identical call moves neither, while a new page
// width asks the host again but reuses the converted message.
TEST_F(PstEntryPoints, SameSettingsAnswerFromTheBlockOthersAskTheHostAgain) {
  ASSERT_EQ(VK_SUCCESS, Info(store_, 1));
  const int loads = g_loader.calls, hosts = g_host.calls;
  ASSERT_EQ(VK_SUCCESS, Info(store_, 1));
  EXPECT_EQ(loads, g_loader.calls);
  EXPECT_EQ(hosts, g_host.calls);
  EXPECT_EQ(2, fi_.TotalPages);
  settings_.PageWidth = 8.5;
  ASSERT_EQ(VK_SUCCESS, Info(store_, 1));
  EXPECT_EQ(loads, g_loader.calls);
  EXPECT_EQ(hosts + 1, g_host.calls);
}

TEST_F(PstEntryPoints, RequestedResolutionScalesTheSize) {
  settings_.XResolution = 300;
  ASSERT_EQ(VK_SUCCESS, Info(store_, 1, false));
  // 1275 pixels at 150 dpi become 1275 * 300 / 150 = 2550. No vertical resolution was requested,
  // so the height stays at 1650.
  EXPECT_EQ(2550, fi_.Width);
  EXPECT_EQ(1650, fi_.Height);
  EXPECT_EQ(150, fi_.YResolution);
  // A host reporting resolution 0 leaves the size unscaled.
  g_host.xResolution = 0;
  ASSERT_EQ(VK_SUCCESS, Info(store_, 1, false));
  EXPECT_EQ(1275, fi_.Width);
}

TEST_F(PstEntryPoints, FreeDataKeepsWithFlagAndDeletesTheHtmlTempFile) {
  g_loader.bodyKind = kBodyHtml;
  ASSERT_EQ(VK_SUCCESS, Info(store_, 1));
  ASSERT_NE(nullptr, pstBlock_);
  if (pstBlock_->tempFileMode != 1) GTEST_SKIP() << "kernel keeps temp files in memory";
  ASSERT_FALSE(g_host.path.empty());
  EXPECT_EQ("message 0", g_host.body);
  EXPECT_EQ(0, access(g_host.path.c_str(), F_OK));
  // The flag 1 asks to keep everything: both the file and the block must outlive the call. The
  // later call with 0 frees the block, and its file goes with it.
  EXPECT_EQ(VK_SUCCESS, fltFreeData(pstBlock_, 1));
  EXPECT_EQ(0, access(g_host.path.c_str(), F_OK));
  EXPECT_EQ(kPstBlockTag, pstBlock_->tag);
  FilterDataList* list = List();
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(VK_SUCCESS, fltFreeData(pstBlock_, 0));
  // The list still points at the freed block; clearing the entry keeps TearDown from reading and
  // freeing it again.
  list->Entries[0].Block = nullptr;
  EXPECT_NE(0, access(g_host.path.c_str(), F_OK));
}

}  // namespace

namespace {

// The records carry no slot, so each load converts for itself. Four threads of twenty loads give
// the 80 expected at the end, and each is counted only if its own bytes arrived intact.
TEST_F(PstEntryPoints, ConcurrentLoadsOfOneFileShareNothing) {
  g_concurrent = true;
  g_concurrentLoads = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < 20; ++i) {
        FilterLoadRecord load;
        memset(&load, 0, sizeof load);
        FilterFileInfo fi = {};
        FilterLoadOptions options = {};
        load.FileName = store_.c_str();
        load.FileInfo = &fi;
        load.Options = &options;
        load.LoadBitmapMemory = HostLoadMemoryShared;
        load.MessageNumber = 1 + (t + i) % 3;
        EXPECT_EQ(VK_SUCCESS, fltLoad(&load));
      }
    });
  for (auto& th : threads) th.join();
  g_concurrent = false;
  EXPECT_EQ(80, g_concurrentLoads.load());
}

}  // namespace

namespace {

TEST_F(PstEntryPoints, ExtractAttachmentHandsOverTheAskedOnesBytes) {
  // The second field is the one-based message number: 2 reaches the loader as index 1, hence the
  // "@1" in the expected bytes.
  AttachmentMessageRef msg = {0, 2};
  AttachmentExtractRecord r;
  memset(&r, 0, sizeof r);
  r.fileName = store_.c_str();
  r.message = &msg;
  r.attachmentNumber = 2;
  ASSERT_EQ(VK_SUCCESS, fltExtractAttachment(&r));
  ASSERT_NE(nullptr, r.resultData);
  EXPECT_EQ("att2@1", std::string(static_cast<char*>(r.resultData), r.resultLength));
  V_LocalFree(r.resultData, VK_SRC);
  r.resultData = nullptr;
  r.resultLength = 0;
  r.attachmentNumber = 3;  // beyond the message's attachments: nothing delivered
  EXPECT_EQ(VK_ERR_PDF_EMBEDDED_FILE, fltExtractAttachment(&r));
  r.attachmentNumber = 0;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, fltExtractAttachment(&r));
  r.attachmentNumber = 1;
  r.fileName = "/nonexistent/x.pst";
  EXPECT_EQ(VK_ERR_FILE_NOT_OPENED, fltExtractAttachment(&r));
  EXPECT_EQ(VK_ERR_NULL_POINTER, fltExtractAttachment(nullptr));
}

TEST_F(PstEntryPoints, AttachmentInfoListsEveryAttachment) {
  // Taken before the first request, so the last check covers the results, the entries with their
  // strings and pairs, and the failing calls too.
  const int64_t before = V_GetMemoryInUse();
  AttachmentMessageRef msg = {0, 1};
  AttachmentInfoRequest q;
  memset(&q, 0, sizeof q);
  q.fileName = store_.c_str();
  q.message = &msg;
  ASSERT_EQ(VK_SUCCESS, fltGetAttachmentInfo(&q));
  ASSERT_NE(nullptr, q.result);
  EXPECT_EQ(385, q.result->format);
  EXPECT_EQ(88, q.result->entrySize);
  ASSERT_EQ(2u, q.result->count);
  EXPECT_STREQ("att1@0", q.result->entries[0].fileName);
  EXPECT_EQ(2u, q.result->entries[1].number);
  EXPECT_STREQ("Content-ID", q.result->entries[0].pairs[0].name);  // trailing colon dropped
  EXPECT_STREQ("=", q.result->entries[0].pairs[1].name);           // one character stays
  // Releases what each entry owns first, then the array, then the result, since each step needs
  // the memory freed by the next.
  for (uint64_t i = 0; i < q.result->count; ++i) AttachmentInfoEntry_Release(&q.result->entries[i]);
  V_LocalFree(q.result->entries, VK_SRC);
  V_LocalFree(q.result, VK_SRC);
  q.result = nullptr;
  g_loader.attachments = 0;
  EXPECT_EQ(VK_ERR_PST_NO_ATTACHMENT, fltGetAttachmentInfo(&q));
  EXPECT_EQ(nullptr, q.result);
  EXPECT_EQ(VK_ERR_NULL_POINTER, fltGetAttachmentInfo(nullptr));
  EXPECT_EQ(before, V_GetMemoryInUse());
}

}  // namespace
