// Release of the package, the book and the cache block; the book folder
// goes with the block.
#include <new>

#include "EpubBook.h"
#include "vkkrn.h"
#include "vkstatus.h"

// Releases what the records own, from the entries' data up to the block itself; the package and
// book functions only empty their records, while Epub_FreeBlock also deletes them, so a block
// pointer is dead once it returns 1.
void Epub_FreePackage(EpubPackage* package) {
  if (!package) return;
  for (EpubEntry& e : package->entries)
    if (e.data) {
      V_LocalFree(e.data, VK_SRC);
      e.data = nullptr;
    }
  package->entries.clear();
  package->entries.shrink_to_fit();
}

void Epub_FreeBook(EpubBook* book) {
  if (!book) return;
  book->chapterPaths.clear();
  book->chapterIds.clear();
  book->spineOrder.clear();
  book->spineCount = 0;
}

int Epub_FreeBlock(EpubBlock* block) {
  if (!block) return VK_ERR_INVALID_PARAMETER;
  HtmlPrep_FreeLayout(&block->layout);
  if (block->book) {
    Epub_FreeBook(block->book);
    delete block->book;
    block->book = nullptr;
  }
  if (block->package) {
    try {
      // Done before the package is released, because the folder's name is stored in it. A failed
      // removal or an exception does not stop the remaining releases.
      if (!block->package->bookFolder.empty()) Epub_RemoveFolder(block->package->bookFolder.c_str());
    } catch (...) {
    }
    Epub_FreePackage(block->package);
    delete block->package;
    block->package = nullptr;
  }
  if (block->chapterHtml) {
    V_LocalFree(block->chapterHtml, VK_SRC);
    block->chapterHtml = nullptr;
  }
  delete block;
  return 1;
}
