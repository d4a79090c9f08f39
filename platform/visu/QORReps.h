#ifndef QORReps_h
#define QORReps_h

// The representation tree: a model object owns one representation tree; bags group children through a matrix;
// custom representations draw their primitives, each with its own attribute set, and own them.

#include "objectmodel/QORBaseUnknown.h"
#include "math/QORMath.h"
#include "visu/QORGraphics.h"
#include <vector>

class QORRender;
class QOR3DViewpoint;

class QOR_PLATFORM_EXPORT QOR3DBoundingSphere
{
public:
  QOR3DBoundingSphere() : _Center(), _ModelRadius(0.f), _ScreenRadius(0.f), _Empty(1) {}
  QOR3DBoundingSphere(const QORMathPointf& center, float modelRadius, float screenRadius)
    : _Center(center), _ModelRadius(modelRadius), _ScreenRadius(screenRadius), _Empty(0)
  {
  }
  const QORMathPointf& GetCenter() const { return _Center; }
  float GetModelRadius() const { return _ModelRadius; }
  float GetScreenRadius() const { return _ScreenRadius; }
  unsigned char IsEmpty() const { return _Empty; }
  // Grows this sphere to hold other: model radii combine geometrically, screen radii take the larger.
  QOR3DBoundingSphere& operator+=(const QOR3DBoundingSphere& other);

private:
  QORMathPointf _Center;
  float _ModelRadius, _ScreenRadius;
  unsigned char _Empty;
};

// Where a pick found a representation's bounding sphere on screen, kept with the representation so that the next
// pick in the same view (a hover moves the cursor, not the camera) does not project it again. Read and written by the
// pick render only.
struct QOR3DSphereImage
{
  unsigned long long View = 0;      // the pick render's view it was found in (0: none)
  unsigned long long Changes = 0;   // QOR3DRep::GetChangeCount() then
  unsigned char Projected = 0;      // 0: the sphere may always be hit (nothing to keep)
  double X = 0.0, Y = 0.0;          // its centre, pixels
  double Reach = 0.0, Screen = 0.0; // its model radius and its screen radius with the margin, pixels
};

class QOR_PLATFORM_EXPORT QORRep : public QORBaseUnknown
{
  QOR_DECLARE_METACLASS(QORRep)
public:
  QORRep();
  virtual ~QORRep();
  // Ends a representation and what it owns. A representation still inside a bag is removed from it first;
  // then its reference is released, so that one still held elsewhere lives on out of the tree.
  static void Destroy(QORRep* rep);
  void Destroy() { Destroy(this); }
};

class QOR3DBagRep;

class QOR_PLATFORM_EXPORT QOR3DRep : public QORRep
{
  QOR_DECLARE_METACLASS(QOR3DRep)
public:
  QOR3DRep();
  virtual ~QOR3DRep();

  void SetNoShowMode(unsigned char hide, int reserved = 0)
  {
    (void)reserved;
    _NoShowMode = hide;
    ++s_Changes;
  }
  void SetNoShowFlag(unsigned char hide)
  {
    _NoShowFlag = hide;
    ++s_Changes;
  }
  void SetNoPickMode(unsigned char noPick)
  {
    _NoPick = noPick;
    ++s_Changes;
  }
  void SetInheritanceMode(unsigned int mode) { _InheritanceMode = mode; }
  unsigned int GetInheritanceMode() const { return _InheritanceMode; }
  unsigned char IsHidden() const { return _NoShowMode || _NoShowFlag; }
  unsigned char IsPickable() const { return !_NoPick; }
  unsigned char GetNoShowMode() const { return _NoShowMode; }
  unsigned char GetNoShowFlag() const { return _NoShowFlag; }

  void SetBoundingSphere(const QOR3DBoundingSphere& sphere)
  {
    _BoundingSphere = sphere;
    ++s_Changes;
  }
  const QOR3DBoundingSphere& GetBoundingSphere() const { return _BoundingSphere; }

  QOR3DBagRep* GetParentBag() const { return _Parent; }
  QOR3DSphereImage& GetSphereImage() const { return _SphereImage; }

  // Counts every change of a representation's bounding sphere, show and pick state, and of a bag's children,
  // anywhere: what is derived from those stays valid while the count does not move.
  static unsigned long long GetChangeCount() { return s_Changes; }

protected:
  static unsigned long long s_Changes;

private:
  friend class QOR3DBagRep;
  unsigned char _NoShowMode, _NoShowFlag, _NoPick;
  unsigned int _InheritanceMode;
  QOR3DBoundingSphere _BoundingSphere;
  QOR3DBagRep* _Parent;
  mutable QOR3DSphereImage _SphereImage;
};

class QOR_PLATFORM_EXPORT QOR3DBagRep : public QOR3DRep
{
  QOR_DECLARE_METACLASS(QOR3DBagRep)
public:
  static QOR3DBagRep* CreateRep();
  // Destroys the children still held.
  virtual ~QOR3DBagRep();

  void SetMatrix(const QOR4x4Matrix& matrix)
  {
    _Matrix = matrix;
    _HasMatrix = 1;
  }
  const QOR4x4Matrix& GetMatrix() const { return _Matrix; }
  unsigned char HasMatrix() const { return _HasMatrix; }

  // A child belongs to one bag at a time; adding one already here does nothing. The bag takes the creator's
  // reference over (a child moved from another bag takes it along); a bag among this bag's ancestors is refused.
  long AddChild(QOR3DRep* child);
  // Takes the child out without destroying it: the reference goes back to the caller.
  long RemoveChild(QOR3DRep* child);
  int GetChildCount() const { return static_cast<int>(_Children.size()); }
  QOR3DRep* GetChild(int index) const;
  // The sphere holding the bounding spheres of the children a pick may hit (shown and pickable), empty when there is
  // none; null when one of them is not a plain custom representation or has an empty or non-finite sphere, so that
  // only its own test can tell. Kept until a representation changes (GetChangeCount), since a pick asks it for
  // every bag at every mouse move.
  const QOR3DBoundingSphere* GetPickableChildrenSphere() const;
  // Of those children, the few (at most MostWidest) whose screen radius is the largest when it stands above all the
  // others' (a manipulator's label reaches far beyond its arrow and handles), and the sphere of the others: a pick
  // that cannot skip the whole bag may still skip all but the widest. 0 widest when none stand apart; the sphere
  // is empty when no other child may be hit. Kept with the bag's sphere.
  enum { MostWidest = 4 };
  int GetWidestChildCount() const;
  QOR3DRep* GetWidestChild(int index) const;
  const QOR3DBoundingSphere& GetSphereBesidesWidest() const;
  // Where a pick found those two spheres on screen.
  QOR3DSphereImage& GetChildrenSphereImage() const { return _ChildrenImage; }
  QOR3DSphereImage& GetBesidesWidestImage() const { return _BesidesImage; }

protected:
  QOR3DBagRep();

private:
  std::vector<QOR3DRep*> _Children;
  QOR4x4Matrix _Matrix;
  unsigned char _HasMatrix;
  mutable QOR3DBoundingSphere _PickableSphere, _BesidesWidest;
  mutable int _Widest[MostWidest] = {}, _WidestCount = 0;
  mutable QOR3DSphereImage _ChildrenImage, _BesidesImage;
  mutable unsigned long long _PickableChanges = 0;
  mutable unsigned char _PickableKnown = 0, _PickableUsable = 0;
  // The children's spheres as they stand: computed again only after a change.
  void KnowPickableSpheres() const
  {
    if (!_PickableKnown || _PickableChanges != s_Changes) ComputePickableSpheres();
  }
  void ComputePickableSpheres() const;
};

class QOR_PLATFORM_EXPORT QOR3DCustomRep : public QOR3DRep
{
  QOR_DECLARE_METACLASS(QOR3DCustomRep)
public:
  static QOR3DCustomRep* CreateRep();
  // Destroys the primitives it holds.
  virtual ~QOR3DCustomRep();

  // The representation takes the primitive over; null, or a primitive it already holds, is refused.
  long AddGP(QORGraphicPrimitive* primitive, const QORGraphicAttributeSet& attributes);
  // Takes the primitive out without destroying it.
  long RemoveGP(QORGraphicPrimitive* primitive);
  // Puts newPrimitive where oldPrimitive was, with attributes; the old one is handed back to the caller, not
  // destroyed.
  long ReplaceGP(QORGraphicPrimitive* oldPrimitive, QORGraphicPrimitive* newPrimitive,
                 const QORGraphicAttributeSet& attributes);
  int GetGPCount() const { return static_cast<int>(_Primitives.size()); }
  QORGraphicPrimitive* GetGP(int index) const;

  // Attribute set of primitive index; an out-of-range index leaves set untouched and answers E_FAIL.
  long GetGraphicAttributeSet(int index, QORGraphicAttributeSet& set) const;
  long SetGraphicAttributeSet(int index, const QORGraphicAttributeSet& set);

protected:
  QOR3DCustomRep();

private:
  struct Entry
  {
    QORGraphicPrimitive* Primitive;
    QORGraphicAttributeSet Attributes;
  };
  std::vector<Entry> _Primitives;
};

// A model object: what an interactive set holds. It owns its representation tree; releasing its last
// reference destroys the tree.
class QOR_PLATFORM_EXPORT QORModelForRep3D : public QORBaseUnknown
{
  QOR_DECLARE_METACLASS(QORModelForRep3D)
public:
  QORModelForRep3D();
  virtual ~QORModelForRep3D();
  // Takes rep over; a previous representation is destroyed.
  void SetRep(QORRep* rep);
  QORRep* GiveRep() const { return _Rep; }

private:
  QORRep* _Rep;
};

#endif
