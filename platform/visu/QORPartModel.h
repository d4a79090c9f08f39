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
    int Facing;           // +1 or -1: the side's outward normal along Axis
    double Lo[3], Hi[3];  // Lo[Axis] == Hi[Axis]
    unsigned int Rim;     // the piece's borders that are box edges: bits (2 k) low, (2 k + 1) high side along k
    QORGraphicPrimitive* Face;  // owned, made once the tree is built
    QORGraphicPrimitive* Edges; // owned, null when no border is a box edge
  };
  struct Node
  {
    int Axis;
    double Level;
    std::vector<int> Pieces; // on the node's plane
    int Below, Above;        // child nodes on the low and high side of the plane, or -1
  };

  void Build();
  void ReleaseTree();
  // The pieces facing the eye, in painting order, into _Order.
  void Sort(const QORMathPoint& eye, const QORMathVector& sight, bool perspective);

  std::vector<Box> _Boxes;
  std::vector<Piece> _Pieces;
  std::vector<Node> _Nodes; // _Nodes[0] is the root once built
  unsigned char _Built;
  std::vector<int> _Order;                // kept from frame to frame
  std::vector<std::pair<int, int>> _Walk; // kept from frame to frame
};

#endif
