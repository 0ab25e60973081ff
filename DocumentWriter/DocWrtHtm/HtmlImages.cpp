// Pictures and automatic hyperlinks of the HTML engine.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "DocWrt/LinkFinder.h"
#include "HtmlEngine.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

struct GrowState {
  std::vector<uint8_t>* bytes;
};

// The encoder calls this whenever it needs more room. The resize keeps the bytes written so far
// but may move them, so the buffer and the capacity are both set again from the vector. Running
// out of memory becomes an error code here, so that no such exception crosses the callback.
int Grow(void* user, uint8_t** buffer, uint64_t* capacity, uint64_t needed) {
  auto* g = static_cast<GrowState*>(user);
  try {
    g->bytes->resize(needed);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  *buffer = g->bytes->data();
  *capacity = g->bytes->size();
  return 1;
}

// Of the formats DrawBitmap accepts, 10, 21 and 23 share the default, image/jpeg.
const char* MimeOfFormat(int format) {
  switch (format) {
    case 2: return "image/gif";
    case 75: return "image/png";
    default: return "image/jpeg";
  }
}

}  // namespace

void MyVML::WriteLink(const std::wstring& text, size_t plainStart, size_t linkStart, size_t linkEnd, bool mail,
                      bool www) {
  OutChars(text.data() + plainStart, linkStart - plainStart, true);
  Out("<a href=\"");
  // Mail wins when both flags are set. A link with neither flag gets no prefix.
  if (mail)
    Out("mailto:");
  else if (www)
    Out("http://");
  OutChars(text.data() + linkStart, linkEnd - linkStart, true);
  Out("\">");
  OutChars(text.data() + linkStart, linkEnd - linkStart, true);
  Out("</a>");
}

void MyVML::WriteLinkedText(const std::wstring& text) {
  size_t plain = 0;
  for (const FoundLink& link : FindLinks(text.data(), text.size())) {
    WriteLink(text, plain, link.start, link.end, link.mail, link.www);
    plain = link.end;
  }
  OutChars(text.data() + plain, text.size() - plain, true);
}

int MyVML::DrawBitmap(HtmlPointF topLeft, HtmlPointF bottomRight, BITMAPHANDLE* bitmap) {
  // The page bottom grows even when pictures are switched off, so their area still counts.
  RaiseBottom(static_cast<float>(pageTop_) + (topLeft.y > bottomRight.y ? topLeft.y : bottomRight.y));
  if (!open_) return VK_ERR_NO_OUTPUT;
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  if (!options_.images) return 1;
  // E-book packagings carry their pictures as files.
  bool asData = options_.embedImages && options_.writerKind == kHtmlKindHtml;
  int format = options_.imageFormat;
  if (format != 2 && format != 10 && format != 21 && format != 23 && format != 75) return VK_ERR_INVALID_PARAMETER;
  float top = static_cast<float>(pageTop_) + topLeft.y;
  char text[200];
  std::snprintf(text, sizeof text, "<div style=\"top:%.2fpt;left:%.2fpt;\">", top, topLeft.x);
  // Copied because the buffer is used again for the name and the size.
  std::string head = text;
  std::snprintf(text, sizeof text, "image%04d.png", imageCounter_);
  std::string name = text;
  float width = bottomRight.x - topLeft.x, height = bottomRight.y - topLeft.y;
  if (!asData) {
    int st = EnsureFilesDirectory();
    if (st != 1) return st;
    std::string path = filesDir_ + "/" + name;
    st = V_SaveBitmapA(path.c_str(), bitmap, 75, 0, 0, nullptr);
    if (st != VK_SUCCESS) {
      // A failed save must not leave a partial picture on disk.
      V_DeleteTempFileUTF8(path.c_str());
      return st == VK_ERR_NOT_AVAILABLE ? VK_ERR_IMAGE_FORMAT_825 : st;
    }
    imageFiles_.push_back(path);
    ++imageCounter_;
    // Nothing is written before the save has succeeded, so a failure leaves no open div and its
    // number is used again.
    Out(head);
    std::snprintf(text, sizeof text, "\" style=\"width:%.2fpt;height:%.2fpt;\" alt=\"%s\"/>", width, height,
                  name.c_str());
    Out("<img src=\"");
    OutEscaped(RelativeToOutput(path));
    Out(text);
    Out("</div>\r\n");
    return 1;
  }
  std::vector<uint8_t> bytes;
  GrowState grow{&bytes};
  uint8_t* buffer = nullptr;
  uint64_t capacity = 0, written = 0;
  int quality = format == 75 || format == 2 ? 0 : 80;
  int st = V_SaveBitmapBufferA(bitmap, format, 0, quality, &buffer, &capacity, Grow, &grow, &written);
  if (st != VK_SUCCESS) return st == VK_ERR_NOT_AVAILABLE ? VK_ERR_IMAGE_FORMAT_825 : st;
  // Only the bytes reported as written are encoded, since the vector may have grown beyond them.
  std::string data = Base64(bytes.data(), static_cast<size_t>(written));
  ++imageCounter_;
  Out(head);
  Out(std::string("<img src=\"data:") + MimeOfFormat(format) + ";base64,");
  Out(data);
  std::snprintf(text, sizeof text, "\" style=\"width:%.2fpt;height:%.2fpt;\" alt=\"%s\"/>", width, height,
                name.c_str());
  Out(text);
  Out("</div>\r\n");
  return 1;
}
