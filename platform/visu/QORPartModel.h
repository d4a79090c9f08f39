#ifndef QORPartModel_h
#define QORPartModel_h

// A simple part of the editor's model that the viewer draws behind the interactive set, so that manipulators
// are seen over something solid as in a design session: shaded boxes (a plate is a flat box) with dark edges.
// It is drawn, never picked.
//
// Boxes hide one another (a boss standing on a plate), and no depth of a single face orders overlapping faces
// soundly: a large plate face can lie nearer the eye on average than the boss over it. The sides of all boxes are
// therefore kept in a tree of the planes they lie on, cut where a plane crosses a side; walking the tree from the
// far side of each plane to the eye's side paints every piece after all that it can hide, whatever the camera.
// Only the pieces facing the eye are drawn, each with its part of the box's edges.
//
// Each node of the tree takes the plane, among those its pieces lie on, that cuts fewest of its other pieces and
// splits the rest most evenly (all candidates weighed at once by sorting), so that boxes apart from one another
// are separated without a cut and the tree grows about as the boxes do. Boxes that cross one another in great
// numbers could still cut each other into many pieces: past a budget of pieces (PieceBudgetPerSide per side of a
// box) the tree stops cutting and paints each remaining group far to near by the distance of its pieces, which
// bounds memory at the price of an approximate order where the budget ran out. The same holds past a depth that
// no sound tree of that many pieces needs (boxes nested in one another would otherwise be peeled one plane at a
// time, at a cost growing with the square of the boxes).

#include "visu/QORViewer.h"
#include "math/QORMath.h"
#include <utility>
#include <vector>

class QORGraphicPrimitive;

class QOR_PLATFORM_EXPORT QORPartModel : public QORViewerDecoration
{
public:
  QORPartModel();
  ~QORPartModel() override;
  QORPartModel(const QORPartModel&) = delete;
  QORPartModel& operator=(const QORPartModel&) = delete;

  // An axis-aligned box between two opposite corners, in colour rgba (0xRRGGBBAA). A box with a non-finite corner
  // or no volume in two directions is refused with E_FAIL.
  long AddBox(const QORMathPoint& corner1, const QORMathPoint& corner2, unsigned int rgba = 0xB4BCC8FFu);
  void Clear();
  int GetBoxCount() const { return static_cast<int>(_Boxes.size()); }

  void DrawDecoration(QORRender& render) override;

  // What the painting order is, for the tests and the benchmark: a piece facing the eye, as it is painted.
  struct PaintedPiece
  {
    int BoxIndex;
    int Axis;
    double Lo[3], Hi[3]; // Lo[Axis] == Hi[Axis]
  };
  // The pieces facing an eye at eye (perspective) or looking along sight (parallel), first painted first; the tree
  // is built if it is not yet.
  void GetPaintingOrder(const QORMathPoint& eye, const QORMathVector& sight, unsigned char perspective,
                        std::vector<PaintedPiece>& order);
  // The pieces of the tree (builds it if needed): the sides of the boxes and the parts the tree cut them into.
  int GetPieceCount();
  static constexpr int PieceBudgetPerSide = 8;

private:
  struct Box
  {
    double Lo[3], Hi[3]; // float-rounded, so that sides on one plane compare equal
    unsigned int RGBA;
  };
  // A side of a box, or the part of one that the tree cut off; axis-aligned, on the plane Coordinate[Axis].
  struct Piece
  {
    int BoxIndex;
    int Axis;
    int Facing;                 // +1 or -1: the side's outward normal along Axis
    double Lo[3], Hi[3];        // Lo[Axis] == Hi[Axis]
    unsigned int Rim;           // the piece's borders that are box edges: bits (2 k) low, (2 k + 1) high side along k
    QORGraphicPrimitive* Face;  // owned, made once the tree is built
    QORGraphicPrimitive* Edges; // owned, null when no border is a box edge
  };
  struct Node
  {
    int Axis;
    double Level;
    std::vector<int> Pieces; // on the node's plane; in a group the budget left uncut, all of its pieces
    int Below, Above;        // child nodes on the low and high side of the plane, or -1
    unsigned char Group;     // 1: no plane, the pieces are painted far to near
  };

  void Build();
  // The plane for a node: the axis and level of one of the list's pieces; false when the list is empty.
  static bool ChoosePlane(const std::vector<Piece>& list, int& axis, double& level);
  void ReleaseTree();
  // The pieces facing the eye, in painting order, into _Order.
  void Sort(const QORMathPoint& eye, const QORMathVector& sight, bool perspective);

  std::vector<Box> _Boxes;
  std::vector<Piece> _Pieces;
  std::vector<Node> _Nodes; // _Nodes[0] is the root once built
  unsigned char _Built;
  std::vector<int> _Order;                         // kept from frame to frame
  std::vector<std::pair<int, int>> _Walk;          // kept from frame to frame
  std::vector<std::pair<double, int>> _GroupOrder; // kept from frame to frame
};

#endif
