package vorksuite.ocr;

// The C API called directly, to compare the binding's answers with; and
// the kernel's books (resources, blocks) and timing for the benchmark.
final class CApi {
  private CApi() {}

  static native long resourceCount();
  static native long handleCount();
  static native long blockCount();
  static native long newWhitePage(int width, int height);
  static native void freeBitmap(long bitmap);
  static native int writePng(String name, int width, int height);
  static native int loadPicture(long bitmap, String name);
  static native int getIntegerValue(long manager, String name, int[] value);
  static native int setIntegerValue(long manager, String name, int value);
  static native String getValue(long manager, String name);
  static native int getSettingCount(long manager);
  static native String getSettingName(long manager, int index);
  static native int getDescriptor(long manager, String name, int[] intsOut, String[] textsOut);
  static native int getZone(long page, int index, int[] intsOut, String[] nameOut, byte[] engineData);
  static native int getOmr(long manager, int[] out);
  static native int spell(long checker, String word, int[] out, String[] suggestions);
  static native int getCells(long page, int zone, int[] out);
  static native String pageText(long page, int zone);
  static native int zoneCount(long page);
  static native String engineFile(String directory, int withDirectory, String format, String argument, int size);
  static native int pageSharingMode(long page);
  static native boolean hasCallbacksRecord(long engine);
  static native byte[] narrow(String text, int size);
  static native int[] wide(String text, int count);
  static native String fromUtf8(byte[] bytes);
  static native int jobErrors(long job, int[] out);
  static native long alloc(int size);
  static native int readInt(long block);
  static native void release(long block);
  // The benchmark: a native that does nothing with the same arguments, and
  // the direct call timed in C over n calls (nanoseconds).
  static native int noOp(long manager, String name, int[] value);
  static native long timeDirect(long manager, String name, int calls);
}
