package vorksuite.ocr;

import java.util.concurrent.atomic.AtomicInteger;

// The page object of the Java layer; the bitmap-changed thunk calls it.
public class OcrPage {
  final AtomicInteger changes = new AtomicInteger();
  volatile long lastPage;
  volatile int lastFlags;

  public void myOcrPageBitmapChangedCallback(long page, int flags) {
    lastPage = page;
    lastFlags = flags;
    changes.incrementAndGet();
  }
}
