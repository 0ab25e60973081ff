package vorksuite.ocr;

// A setting read through the Java binding against the same read made
// directly in C: the binding's own cost (its call minus a native that does
// nothing with the same arguments) may be at most three direct calls.
public final class VkocrJniBench {
  static final String NAME = "Recognition.Threading.MaximumThreads";
  static final double GOAL = 3.0;

  static double javaCall(long manager, int calls) {
    int[] out = new int[1];
    long start = System.nanoTime();
    for (int i = 0; i < calls; ++i) Vkocr.OcrSettingManagerGetIntegerValue(manager, NAME, out);
    return (System.nanoTime() - start) / (double) calls;
  }

  static double noOp(long manager, int calls) {
    int[] out = new int[1];
    long start = System.nanoTime();
    for (int i = 0; i < calls; ++i) CApi.noOp(manager, NAME, out);
    return (System.nanoTime() - start) / (double) calls;
  }

  public static void main(String[] args) throws Exception {
    System.loadLibrary("vkocr");
    System.loadLibrary("vkocrjnitest");
    long[] out = new long[1];
    Vkocr.OcrEngineManagerCreateEngine(0, out);
    long engine = out[0];
    String work = java.nio.file.Files.createTempDirectory("vkocrbench").toString();
    if (Vkocr.OcrEngineStartup(engine, work, args[0]) != 1) {
      System.out.println("engine start-up failed");
      System.exit(2);
    }
    Vkocr.OcrEngineGetSettingManager(engine, out);
    long manager = out[0];
    int calls = 1_000_000;
    double best = Double.MAX_VALUE, bestJava = 0, bestNoOp = 0, bestC = 0;
    for (int round = 0; round < 7; ++round) {
      double j = javaCall(manager, calls);
      double n = noOp(manager, calls);
      double c = CApi.timeDirect(manager, NAME, calls) / (double) calls;
      double ratio = (j - n) / c;
      if (round >= 2 && ratio < best) {
        best = ratio;
        bestJava = j;
        bestNoOp = n;
        bestC = c;
      }
    }
    System.out.printf("anchor: direct C call V_OcrSettingManager_GetIntegerValueA(manager, \"%s\", &value): %.1f ns%n",
                      NAME, bestC);
    System.out.printf("Java: Vkocr.OcrSettingManagerGetIntegerValue %.1f ns, a no-op native with the same arguments %.1f ns%n",
                      bestJava, bestNoOp);
    System.out.printf("ratio (Java call - no-op native) / C call = %.2f (goal <= %.1f)%n", best, GOAL);
    Vkocr.OcrEngineShutdown(engine);
    Vkocr.OcrEngineDestroy(engine);
    new java.io.File(work).delete();
    System.exit(best <= GOAL ? 0 : 1);
  }
}
