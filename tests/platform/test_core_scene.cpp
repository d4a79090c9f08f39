/*
 * Covers what a host session sets up and tears down, the ISO set of displayed elements, the tree
 * of reps and the graphic primitives they hold. Ownership is the main thread: a model owns its
 * rep, a bag its children, a custom rep its primitives, and whatever is removed or replaced goes
 * back to the caller to destroy. Instance counters and reference counts show that each object ends
 * when its owner does. The remaining tests check plain computations, namely bounding spheres,
 * triangle lists and packed attribute flags.
 */
#include "session/QORSession.h"
#include "visu/QORGraphics.h"
#include "visu/QORReps.h"
#include "visu/QORViewer.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Counts its live instances, one count per base, so that a test sees what the tree ended.
template <class Base>
class QORCounted : public Base
{
public:
  // Counting in constructor and destructor catches objects the tree forgets to destroy. The count
  // outlives a test, so each test using it must bring it back to 0.
  QORCounted() { Alive++; }
  ~QORCounted() override { Alive--; }
  static int Alive;
};
// Each base gets its own counter, as every instantiation has its own static member.
template <class Base>
int QORCounted<Base>::Alive = 0;

using QORCountedGP = QORCounted<QORDynamicGP>;
using QORCountedRep = QORCounted<QORBaseUnknown>;
} // namespace

TEST(CoreSession, EveryPieceCanBeRemoved)
{
  {
    QORHostSession session;
    QORFrmLayout* layout = QORFrmLayout::GetCurrentLayout();
    // The current layout is the session's own object, not a copy.
    ASSERT_EQ(layout, &session.GetLayout());
    ASSERT_NE(layout->GetCurrentWindow(), nullptr);
    EXPECT_EQ(layout->GetCurrentWindow()->GetViewer(), session.GetViewer());
    EXPECT_EQ(QORFrmLayout::GetCurrentWindowViewer(), session.GetViewer());
    EXPECT_EQ(QORViewer::GetCurrentViewer(), session.GetViewer());
    EXPECT_EQ(QORFrmEditor::GetCurrentEditor(), &session.GetEditor());
    EXPECT_EQ(session.GetViewer()->GetISO(), session.GetEditor().GetISO());
    EXPECT_NE(session.GetViewer()->GetVizViewer(), nullptr);

    // Pieces go from the inside out, and after each step the static getters must return null
    // rather than a stale pointer, even with the layout still in place.
    session.RemoveWindowViewer();
    EXPECT_EQ(layout->GetCurrentWindow()->GetViewer(), nullptr);
    EXPECT_EQ(QORFrmLayout::GetCurrentWindowViewer(), nullptr);
    session.RemoveCurrentWindow();
    EXPECT_EQ(layout->GetCurrentWindow(), nullptr);
    EXPECT_EQ(QORFrmLayout::GetCurrentWindowViewer(), nullptr);
    session.RemoveCurrentLayout();
    EXPECT_EQ(QORFrmLayout::GetCurrentLayout(), nullptr);
    EXPECT_EQ(QORFrmLayout::GetCurrentWindowViewer(), nullptr);
    session.RemoveCurrentViewer();
    EXPECT_EQ(QORViewer::GetCurrentViewer(), nullptr);
    session.RemoveCurrentEditor();
    EXPECT_EQ(QORFrmEditor::GetCurrentEditor(), nullptr);
    session.RemoveVizViewer();
    // GetViewer still works here: removing the current viewer clears the global one, while the
    // session keeps its own object.
    EXPECT_EQ(session.GetViewer()->GetVizViewer(), nullptr);
  }
  EXPECT_EQ(QORFrmLayout::GetCurrentLayout(), nullptr);
  EXPECT_EQ(QORViewer::GetCurrentViewer(), nullptr);
}

TEST(CoreSession, SessionEndsCommandsStillQueued)
{
  // Created before the session and never deleted here: its destruction is requested, and ending
  // the session has to carry that out, leaving nothing pending.
  QORCommand* pending = new QORCommand(nullptr, "pending");
  {
    QORHostSession session;
    pending->RequestDelayedDestruction();
  }
  EXPECT_EQ(QORHostIdle::PendingDestructions(), 0);
}

TEST(CoreISO, ElementsHoldAReferenceAndUpdatesAreMarks)
{
  QORISO iso;
  QORModelForRep3D* model = new QORModelForRep3D();
  iso.AddElement(model);
  iso.AddElement(model); // once only
  iso.AddElement(nullptr);
  EXPECT_EQ(iso.GetElementCount(), 1);
  // One reference from the creator and one from the set, even though the model was added twice.
  EXPECT_EQ(model->GetRefCount(), 2u);
  // Clears what the adds may have counted, so the 2 below comes from the two updates alone.
  iso.TakeUpdateCount();
  iso.UpdateElement(model, 0);
  iso.UpdateElement(model, 0);
  EXPECT_TRUE(iso.NeedsRedraw());
  EXPECT_EQ(iso.TakeUpdateCount(), 2);
  EXPECT_FALSE(iso.NeedsRedraw());
  QORModelForRep3D stranger;
  iso.UpdateElement(&stranger, 0); // not in the set: nothing to redraw
  iso.RemoveElement(&stranger, 0);
  EXPECT_FALSE(iso.NeedsRedraw());
  EXPECT_EQ(iso.GetElement(0), model);
  EXPECT_EQ(iso.GetElement(1), nullptr);
  iso.RemoveElement(model, 0);
  EXPECT_FALSE(iso.Contains(model));
  // Removal gives back the set's reference, leaving the creator's.
  EXPECT_EQ(model->GetRefCount(), 1u);
  model->Release();
}

TEST(CoreEditor, ModelMatrix)
{
  QORFrmEditor editor;
  EXPECT_TRUE(editor.GetModelMatrix().IsIdentity());
  editor.SetModelMatrix(QORMathTransformation(QORMathVector(1, 0, 0)));
  EXPECT_FALSE(editor.GetModelMatrix().IsIdentity());
}

TEST(CoreReps, ModelOwnsTheTreeAndBagsOwnTheirChildren)
{
  // Builds model, bag, inner and custom from the top down, so that a single Release of the model
  // has to end the whole tree.
  QORModelForRep3D* model = new QORModelForRep3D();
  QOR3DBagRep* bag = QOR3DBagRep::CreateRep();
  QOR3DBagRep* inner = QOR3DBagRep::CreateRep();
  QOR3DCustomRep* custom = QOR3DCustomRep::CreateRep();
  EXPECT_EQ(bag->AddChild(inner), S_OK);
  EXPECT_EQ(inner->AddChild(custom), S_OK);
  EXPECT_EQ(bag->AddChild(inner), S_OK); // already there: nothing changes
  EXPECT_EQ(bag->GetChildCount(), 1);
  EXPECT_EQ(custom->GetParentBag(), inner);
  // No cycles, no self.
  EXPECT_EQ(inner->AddChild(bag), E_FAIL);
  // A bag inside itself, directly or through a child, would make a walk over the tree endless and
  // its destruction run twice.
  EXPECT_EQ(bag->AddChild(bag), E_FAIL);
  // Moving a child takes it out of its former bag.
  EXPECT_EQ(bag->AddChild(custom), S_OK);
  // A rep has one parent at a time; staying in both bags, it would be destroyed by each.
  EXPECT_EQ(inner->GetChildCount(), 0);
  EXPECT_EQ(bag->GetChildCount(), 2);

  QORCountedGP* gp = new QORCountedGP();
  EXPECT_EQ(custom->AddGP(gp, QORGraphicAttributeSet()), S_OK);
  model->SetRep(bag);
  EXPECT_EQ(model->GiveRep(), bag);
  model->Release();
  // Releasing the model ended the bag, the custom rep moved into it and the primitive that rep
  // held.
  EXPECT_EQ(QORCountedGP::Alive, 0);
}

TEST(CoreReps, DestroyTakesARepOutOfItsBag)
{
  QOR3DBagRep* bag = QOR3DBagRep::CreateRep();
  QOR3DCustomRep* a = QOR3DCustomRep::CreateRep();
  QOR3DCustomRep* b = QOR3DCustomRep::CreateRep();
  bag->AddChild(a);
  bag->AddChild(b);
  QORRep::Destroy(a);
  ASSERT_EQ(bag->GetChildCount(), 1);
  // The remaining child moves up to index 0; an index past the end gives null.
  EXPECT_EQ(bag->GetChild(0), b);
  EXPECT_EQ(bag->GetChild(5), nullptr);
  // RemoveChild detaches without destroying, so b belongs to the caller again and needs its own
  // Destroy below.
  EXPECT_EQ(bag->RemoveChild(b), S_OK);
  EXPECT_EQ(bag->RemoveChild(b), E_FAIL);
  EXPECT_EQ(b->GetParentBag(), nullptr);
  b->Destroy();
  QORRep::Destroy(nullptr);
  bag->Destroy();
}

TEST(CoreReps, CustomRepPrimitivesAndAttributeSets)
{
  QOR3DCustomRep* rep = QOR3DCustomRep::CreateRep();
  QORCountedGP* first = new QORCountedGP();
  QORCountedGP* second = new QORCountedGP();
  // Priority 9 sits from bit 8 upwards, which the getter below reads back.
  const QORGraphicAttributeSet red(0xFF040000u | (9u << 8), 0xFF0000FFu);
  EXPECT_EQ(rep->AddGP(nullptr, red), E_FAIL);
  EXPECT_EQ(rep->AddGP(first, red), S_OK);
  EXPECT_EQ(rep->AddGP(first, red), E_FAIL); // held twice it would be destroyed twice
  QORGraphicAttributeSet got;
  EXPECT_EQ(rep->GetGraphicAttributeSet(0, got), S_OK);
  EXPECT_EQ(got, red);
  EXPECT_EQ(got.GetSelectionPriority(), 9u);
  // Recognisable start values show that a failed read leaves the output alone.
  QORGraphicAttributeSet untouched(1u, 2u);
  EXPECT_EQ(rep->GetGraphicAttributeSet(1, untouched), E_FAIL);
  EXPECT_EQ(untouched, QORGraphicAttributeSet(1u, 2u));
  EXPECT_EQ(rep->SetGraphicAttributeSet(-1, red), E_FAIL);

  // Replace hands the old primitive back.
  EXPECT_EQ(rep->ReplaceGP(first, second, QORGraphicAttributeSet()), S_OK);
  EXPECT_EQ(rep->GetGP(0), second);
  EXPECT_EQ(rep->GetGPCount(), 1);
  EXPECT_EQ(rep->ReplaceGP(first, second, QORGraphicAttributeSet()), E_FAIL);
  // Both primitives are still alive: replacing one does not destroy it, so the caller must destroy
  // first itself.
  EXPECT_EQ(QORCountedGP::Alive, 2);
  QORGraphicPrimitive::Destroy(first);
  EXPECT_EQ(rep->RemoveGP(second), S_OK);
  EXPECT_EQ(rep->GetGPCount(), 0);
  // RemoveGP handed the primitive back alive, so it can be added again; this time the rep's own
  // Destroy ends it.
  rep->AddGP(second, red);
  rep->Destroy();
  EXPECT_EQ(QORCountedGP::Alive, 0);
}

TEST(CoreReps, ShowPickAndInheritanceState)
{
  QOR3DCustomRep* rep = QOR3DCustomRep::CreateRep();
  EXPECT_FALSE(rep->IsHidden());
  EXPECT_TRUE(rep->IsPickable());
  rep->SetNoShowMode(1, 0);
  EXPECT_TRUE(rep->IsHidden());
  // Resets the mode so that the flag set next is alone in hiding the rep: either one is enough.
  rep->SetNoShowMode(0, 0);
  rep->SetNoShowFlag(1);
  EXPECT_TRUE(rep->IsHidden());
  rep->SetNoPickMode(1);
  EXPECT_FALSE(rep->IsPickable());
  rep->SetInheritanceMode(3u);
  EXPECT_EQ(rep->GetInheritanceMode(), 3u);
  EXPECT_STREQ(QOR3DCustomRep::ClassName(), "QOR3DCustomRep");
  EXPECT_TRUE(rep->IsAKindOf("QOR3DRep"));
  EXPECT_TRUE(rep->IsAKindOf("QORRep"));
  rep->Destroy();
}

TEST(CoreReps, BoundingSpheresGrowToHoldEachOther)
{
  struct
  {
    QOR3DBoundingSphere a, b;
    // Expected results. An empty sphere takes over the other, a sphere inside the other adds
    // nothing, and the screen radius is the larger of the two. In the last row the spheres span -1
    // to 5 along x, hence centre 2 and radius 3.
    float x, radius, screen;
  } cases[] = {
    {QOR3DBoundingSphere(), QOR3DBoundingSphere(QORMathPointf(1, 0, 0), 2.f, 5.f), 1.f, 2.f, 5.f},
    {QOR3DBoundingSphere(QORMathPointf(1, 0, 0), 2.f, 5.f), QOR3DBoundingSphere(), 1.f, 2.f, 5.f},
    {QOR3DBoundingSphere(QORMathPointf(0, 0, 0), 10.f, 1.f), QOR3DBoundingSphere(QORMathPointf(2, 0, 0), 1.f, 4.f), 0.f,
     10.f, 4.f},
    {QOR3DBoundingSphere(QORMathPointf(2, 0, 0), 1.f, 1.f), QOR3DBoundingSphere(QORMathPointf(0, 0, 0), 10.f, 0.f), 0.f,
     10.f, 1.f},
    {QOR3DBoundingSphere(QORMathPointf(0, 0, 0), 1.f, 0.f), QOR3DBoundingSphere(QORMathPointf(4, 0, 0), 1.f, 0.f), 2.f,
     3.f, 0.f},
  };
  for (auto& c : cases)
  {
    QOR3DBoundingSphere s = c.a;
    s += c.b;
    EXPECT_FALSE(s.IsEmpty());
    EXPECT_FLOAT_EQ(s.GetCenter().x, c.x);
    EXPECT_FLOAT_EQ(s.GetModelRadius(), c.radius);
    EXPECT_FLOAT_EQ(s.GetScreenRadius(), c.screen);
  }
  QOR3DBoundingSphere empty;
  empty += QOR3DBoundingSphere();
  // Two empty spheres stay empty instead of becoming a point at the origin.
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(CoreGraphics, StaticPrimitivesCopyTheirArrays)
{
  std::vector<float> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  // Indices are offsets into the float array, not vertex numbers: 0, 3, 6 are vertices 0, 1, 2.
  const int triangles[] = {0, 3, 6, 0, 6, 9};
  const float normal[3] = {0, 0, 1};
  QOR3DPlanarFaceGP* face = new QOR3DPlanarFaceGP(square.data(), 12, normal, triangles, 2, nullptr, 0, nullptr, nullptr,
                                                  0, nullptr, nullptr, 3, 21);
  // Changing the source after construction proves that the face reads its own copy.
  square[0] = 99.f;
  EXPECT_FLOAT_EQ(face->GetVertices()[0], 0.f);
  EXPECT_EQ(face->GetNormal().z, 1.f);
  EXPECT_EQ(face->GetVertexFormat(), 3);
  // Triangulate divides the offsets by 3 and returns vertex numbers.
  EXPECT_EQ(face->Triangulate(), (std::vector<int>{0, 1, 2, 0, 2, 3}));
  EXPECT_TRUE(face->IsAKindOf("QORGraphicPrimitive"));
  QORGraphicPrimitive::Destroy(face);

  const float points[] = {0, 0, 0, 1, 1, 1};
  QOR3DLineGP* line = new QOR3DLineGP(points, 2, 1, 0);
  EXPECT_EQ(line->GetPoints().size(), 6u);
  QORGraphicPrimitive::Destroy(line);
  // A null array gives no points, whatever the count says.
  QOR3DPolylineGP* none = new QOR3DPolylineGP(nullptr, 5, 1);
  EXPECT_TRUE(none->GetPoints().empty());
  QORGraphicPrimitive::Destroy(none);
  QOR3DAnnotationTextGP* text = new QOR3DAnnotationTextGP(QORMathPointf(1, 2, 3), "X = 1", 3, 0, 0, 0);
  EXPECT_EQ(text->GetText(), "X = 1");
  EXPECT_EQ(text->GetAnchor(), QORAnchorPoint::Left);
  QORGraphicPrimitive::Destroy(text);
  QORGraphicPrimitive::Destroy(nullptr);
}

TEST(CoreGraphics, TriangulateStripsFansAndDropsBadOffsets)
{
  // Five vertices on a fan around vertex 0, and a four-vertex strip.
  const float v[15] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, -1, 0, 0};
  const int strip[] = {0, 3, 6, 9};
  const int stripSizes[] = {4};
  const int fan[] = {0, 3, 6, 9, 12};
  const int fanSizes[] = {5};
  QOR3DFaceGP strips(v, 15, nullptr, 0, nullptr, 0, strip, 1, stripSizes, nullptr, 0, nullptr, nullptr, 3, 21);
  // The second triangle is 2, 1, 3 and not 1, 2, 3: every other triangle of a strip swaps two
  // corners so that all face the same way.
  EXPECT_EQ(strips.Triangulate(), (std::vector<int>{0, 1, 2, 2, 1, 3}));
  QOR3DFaceGP fans(v, 15, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, fan, 1, fanSizes, nullptr, 3, 21);
  // Each fan triangle joins the first vertex to two neighbours, so five vertices give three
  // triangles.
  EXPECT_EQ(fans.Triangulate(), (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
  // Four triangles: offset 15 lies past the 15 floats, 4 is not the start of a vertex, -3 is
  // negative, and the last one is good. A bad corner drops its whole triangle and leaves the
  // others.
  const int bad[] = {0, 3, 15, 0, 4, 6, -3, 3, 6, 0, 3, 6};
  QOR3DFaceGP dropped(v, 15, nullptr, 0, bad, 4, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 3, 21);
  EXPECT_EQ(dropped.Triangulate(), (std::vector<int>{0, 1, 2}));
  // Sizes that ask for more indices than given: no groups at all rather than a read past the array.
  const int tooBig[] = {40};
  QOR3DFaceGP tooMany(v, 15, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, 1, tooBig, nullptr, 3, 21);
  EXPECT_TRUE(tooMany.Triangulate().empty());
}

TEST(CoreGraphics, AttributeFlagsDecode)
{
  struct
  {
    unsigned int flags;
    unsigned int color, style, priority;
    // Thickness is kept in six bits from bit 12 as its difference from 9, modulo 64. Bits of 0
    // therefore mean 9, and a thickness of 1 is stored as 56, since 56 + 9 = 65 wraps to 1. Colour
    // takes the top eight bits, line style starts at bit 18 and priority at bit 8.
    int thickness;
  } cases[] = {
    {0xFD040400u, 0xFD, 1, 4, 9},
    {(248u << 24) | (6u << 18) | (((1 - 9 + 64) % 64) << 12) | (9u << 8), 248, 6, 9, 1},
  };
  for (const auto& c : cases)
  {
    QORGraphicAttributeSet set(c.flags);
    EXPECT_EQ(set.GetColorIndex(), c.color);
    EXPECT_EQ(set.GetLineStyle(), c.style);
    EXPECT_EQ(set.GetSelectionPriority(), c.priority);
    EXPECT_EQ(set.GetThickness(), c.thickness);
  }
}
