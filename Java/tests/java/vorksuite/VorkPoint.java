package vorksuite;

public class VorkPoint {
  public int x, y;

  public VorkPoint(int x, int y) {
    this.x = x;
    this.y = y;
  }
}
