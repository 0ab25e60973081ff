package vorksuite.ocr;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

// The job object of the Java layer: the managed callbacks of a job run call
// these methods (from the thread the run is on).
public class OcrAutoRecognizeJob {
  final List<String> calls = Collections.synchronizedList(new ArrayList<>());
  final List<String> threads = Collections.synchronizedList(new ArrayList<>());
  volatile VKOcrAutoRecognizeManagerJobError[] errors;
  final java.util.Set<String> progressThreads = java.util.concurrent.ConcurrentHashMap.newKeySet();

  // Progress of the saving the job asks for; it runs on the job's thread.
  public class SaveProgress {
    public int doCallback(VKOcrProgressData data) {
      progressThreads.add(Thread.currentThread().getName());
      return 1;
    }
  }
  volatile boolean completedWithNull;
  long engine;

  private void note(String call) {
    calls.add(call);
    threads.add(Thread.currentThread().getName());
  }

  public int managedCreateDocument(long[] document, int flags, String name) {
    note("createDocument");
    long[] manager = new long[1];
    Vkocr.OcrEngineGetDocumentManager(engine, manager);
    return Vkocr.OcrDocumentManagerCreateDocument(manager[0], document, flags, name);
  }

  public void managedDestroyDocument(long document) {
    note("destroyDocument");
    Vkocr.OcrDocumentDestroy(document);
  }

  public void managedDestroyPage(long page) {
    note("destroyPage");
    Vkocr.OcrPageDestroy(page);
  }

  public int managedOcrPageFromBitmap(long[] page, long bitmap) {
    note("pageFromBitmap");
    return Vkocr.OcrPageFromBitmap(engine, page, bitmap, 1, null);
  }

  public int managedAddPage(long document, long page, int position) {
    note("addPage");
    return Vkocr.OcrDocumentAddPage(document, page);
  }

  public int managedOcrPagePushBitmapChangedCallback(long page) {
    note("push");
    return 1;
  }

  public void managedOcrPagePopBitmapChangedCallback(long page) {
    note("pop");
  }

  public void managedStarted() {
    note("started");
  }

  public void managedCompleted(VKOcrAutoRecognizeManagerJobError[] errors) {
    note("completed");
    this.errors = errors;
    completedWithNull = errors == null;
  }

  public void managedUpdateLastPageNumber(int page) {
    note("lastPage " + page);
  }

  public int managedSaveDocument(long document, String name, int format) {
    note("save");
    return Vkocr.OcrDocumentSave(document, name, format, new SaveProgress());
  }

  public int managedGetImageFormatAndPageCount(String name, int[] format, int[] pages) {
    note("info");
    pages[0] = 1;
    return 1;
  }

  public int managedLoadPage(long bitmap, String name, int page) {
    note("load " + page);
    return CApi.loadPicture(bitmap, name);
  }
}
