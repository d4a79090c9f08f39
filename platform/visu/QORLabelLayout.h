#ifndef QORLabelLayout_h
#define QORLabelLayout_h

// Keeps the texts of the interactive set apart on screen. The viewer lends its layout to the render while it draws
// or picks that set; each text asks it where to go before it is drawn (QORRender::PlaceText). In drawing order, a
// text whose box would overlap the box of a text placed before it in the frame moves past that box and a gap, as
// often as it takes: the first drawn stays, the later ones step aside. A text moves the way its box reaches from its
// anchor, so that it steps away from what it labels: up when anchored at its bottom, down otherwise. The moves of the last frame drawn
// are kept, so that a pick finds each text where the user saw it, whatever the pick itself draws or skips (a text
// the last frame did not draw is laid out afresh against those placed in the pick).

#include "base/QORString.h"
#include <vector>

class QOR3DRep;

class QOR_PLATFORM_EXPORT QORLabelLayout
{
public:
  // A text's screen box, pixels, y downwards.
  struct Box
  {
    double Left, Top, Right, Bottom;
  };

  // How far box moves vertically (pixels; up, negative, when upwards is set, else down) to be clear of each of
  // count placed boxes by gap vertically. Boxes that touch only at an edge do not overlap; non-finite boxes are
  // ignored. The box stops at the nearest of the places a move past one box (to its edge and the gap) puts it where
  // it overlaps none: the same whatever order the boxes were placed in. Where rounding leaves a move a unit short
  // of the line, still overlapping the box passed, that stop is the nearest shift past the line.
  static double ClearingShift(const Box& box, const Box* placed, int count, double gap, unsigned char upwards = 0);

  // The same answer as ClearingShift over the boxes placed in this frame, to the bit, found through the layout's
  // index of screen cells and its runs of stacked boxes: only the boxes near the moving box are looked at, and a
  // stack of boxes too close for it to fit between is passed at once.
  double IndexedShift(const Box& box, double gap, unsigned char upwards) const;
  // Adds box to the boxes placed in this frame (a non-finite box is ignored), as Place does; for a test that
  // compares IndexedShift with ClearingShift.
  void AddPlaced(const Box& box);

  // A frame of drawing (picking 0) or of picking (1) begins or ends. Only a drawn frame replaces the kept moves.
  void BeginFrame(unsigned char picking);
  void EndFrame();
  unsigned char IsInFrame() const { return _InFrame; }
  // Takes the moves of other's last drawn frame (for a pick run while other's frame is under way).
  void CopyDrawnFrom(const QORLabelLayout& other)
  {
    _Drawn = other._Drawn;
    _DrawnStamp = other._DrawnStamp;
    _DrawnMoved = other._DrawnMoved;
  }

  // The texts that the last drawn frame moved to a box within reach (pixels) of (x, y), in moved (cleared first), each
  // by its rank among the texts that frame moved, in the order it moved them. A pick spares their representations its
  // sphere test: the move may have carried a text beyond its representation's sphere.
  void FindMovedNear(double x, double y, double reach, std::vector<int>& moved) const;
  // How many texts this frame has moved so far (in a drawn frame; a pick counts none): the rank of the next text
  // moved, so that a caller can tell which of its representations each moved text belongs to.
  size_t GetMovedCount() const { return _FrameMoved.size(); }

  // The move (pixels) of the next text of rep (its texts are counted in the order drawn) whose box, unmoved, is
  // box; the moved box counts for the texts placed after it.
  void Place(const QOR3DRep* rep, const Box& box, double gap, unsigned char upwards, double& dx, double& dy);

  // What the last Place of this layout did: the text's representation and ordinal, whether it took the drawn frame's
  // move (Drawn), the stamp of that drawn frame (a number of its own for every drawn frame), and its box as moved.
  // Serial counts the Place calls, so that a caller can tell whether its text was placed at all.
  struct Placement
  {
    const QOR3DRep* Rep = nullptr;
    int Ordinal = 0;
    unsigned char Drawn = 0;
    unsigned long long DrawnStamp = 0;
    Box Moved{0.0, 0.0, 0.0, 0.0};
    unsigned long long Serial = 0;
  };
  const Placement& GetLastPlacement() const { return _Last; }
  // In a pick, stands for Place for a text of rep that an earlier pick placed as before tells (its move the drawn
  // frame's), when the caller knows that its unmoved box is the same: 1 when the drawn frame is still before's and the
  // text is rep's next at before's ordinal, the text then counting as placed there (its box is added before the next
  // text laid out afresh); else 0, and nothing changed. Spares a pick the search of a text that it does not test.
  unsigned char PlaceAsBefore(const QOR3DRep* rep, const Placement& before);

private:
  struct Entry
  {
    const QOR3DRep* Rep;
    int Ordinal;
    double Dx, Dy;
  };
  // The moves of the frame under way in drawing order, and those of the last drawn frame in a table open-addressed
  // by representation and rank (a null Rep for a free slot, at most half the slots taken), built when the frame
  // ends: a pick finds each move in a few probes, and a frame's end costs as many steps as it has texts. Both kept
  // from frame to frame.
  std::vector<Entry> _Frame, _Drawn;
  std::vector<Box> _Placed;
  // The boxes, as moved, of the texts moved in this frame and in the last drawn frame; kept from frame to frame.
  std::vector<Box> _FrameMoved, _DrawnMoved;
  // The index of _Placed: each box is listed in every cell of a uniform grid that it covers, the cells hashed onto
  // a fixed table of lists chained through _Nodes; a box across more cells than is worth listing goes to _Wide,
  // looked at always. An entry of a list knows its cell and its box's first cell, so that a search passes over the
  // cells of others hashed to the same list and looks at each box once, without reading the box. Kept from frame to
  // frame: a steady frame allocates nothing.
  enum { Buckets = 16384 };
  struct Node
  {
    int Box, Next;
    int X, Y;   // the cell
    int X0, Y0; // the box's first cell
  };
  std::vector<int> _Heads; // Buckets, -1 for an empty list
  std::vector<Node> _Nodes;
  std::vector<int> _Wide;
  std::vector<int> _Touched; // the lists begun in the frame
  // The runs of boxes stacked in each narrow column of the screen (a box counts in every column it overlaps; a text
  // uses the columns it spans whole): what lets a text pass a whole stack at once. The boxes of a run are closer
  // than a spacing that the texts using it cannot fit in, the widest of a ladder of spacings (Rung) below their
  // height and gaps: the closer the spacing to the texts, the fewer the holes that break a stack. Kept for the first
  // few spacings asked for in the frame, made from the boxes of _Placed when first asked for (a cache of
  // IndexedShift's, hence mutable), then kept up as boxes are placed; kept from frame to frame, the first
  // _StackCount in use.
  enum { Columns = 256, KeptSpacings = 4 };
  struct Run
  {
    double Top, Bottom;
  };
  struct Stacks
  {
    int Rung;
    double Spacing;
    std::vector<std::vector<Run>> Runs; // Columns, each in order, its runs further apart than Spacing
    std::vector<int> Used;              // the columns with runs in the frame
  };
  mutable std::vector<Stacks> _Stacks;
  mutable int _StackCount = 0;
  const Stacks* StacksFor(int rung) const;
  static void AddToRuns(Stacks& stacks, const Box& box);
  void ClearIndex();
  unsigned char _InFrame = 0, _Picking = 0;
  unsigned long long _DrawnStamp = 0;
  Placement _Last;
  std::vector<Box> _Deferred; // placed by PlaceAsBefore, added to _Placed when a text is laid out afresh
  const QOR3DRep* _LastRep = nullptr;
  int _Ordinal = 0;
};

#endif
