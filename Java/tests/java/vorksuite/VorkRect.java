package vorksuite;

public class VorkRect {
  public int left, top, right, bottom;

  public VorkRect() {}

  public VorkRect(int left, int top, int right, int bottom) {
    this.left = left;
    this.top = top;
    this.right = right;
    this.bottom = bottom;
  }

  @Override
  public String toString() {
    return "(" + left + "," + top + "," + right + "," + bottom + ")";
  }
}
