#ifndef QORSurfacicSlots_h
#define QORSurfacicSlots_h

// The numbering of the manipulators' slots. A handle's 3D manipulator, its representation and the notification
// its father receives share one number; the fixed pieces (arrow, arc, coordinate box) have their own.

namespace QORRotatorSlot
{
enum Handle { AngleHandle = 0, InvertHandle = 1, Label = 2, HandleCount = 3 };
enum Piece { Arc = 0, PieceCount = 1 };
} // namespace QORRotatorSlot

namespace QORTranslatorSlot
{
enum Handle { LengthHandle = 0, InvertHandle = 1, Label = 2, DirectionHandle = 3, HandleCount = 4 };
enum Piece { Arrow = 0, CoordinateBox = 1, PieceCount = 2 };
} // namespace QORTranslatorSlot

#endif
