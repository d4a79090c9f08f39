/*
 * Builds and tears down a tree of representations, and caches for each bag the merged bounding
 * spheres of its children. Bags hold children by pointer, each child points back to its bag, and
 * both links change together in AddChild and RemoveChild. A shared counter, s_Changes, moves with
 * those edits and with the setters for sphere, show and pick state; a bag compares it with its
 * saved value to decide whether to recompute. Custom representations own their primitives, and a
 * model object owns the root, so destruction runs from the model down.
 */
#include "visu/QORReps.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

// The second argument repeats each class's C++ base. QORRep::Destroy relies on IsAKindOf before
// its static_cast to QOR3DRep.
QOR_DEFINE_METACLASS(QORRep, QORBaseUnknown, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QOR3DRep, QORRep, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QOR3DBagRep, QOR3DRep, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QOR3DCustomRep, QOR3DRep, "QORNull", QOR_HOST_LIBRARY)
QOR_DEFINE_METACLASS(QORModelForRep3D, QORBaseUnknown, "QORNull", QOR_HOST_LIBRARY)

// --- QOR3DBoundingSphere ---

QOR3DBoundingSphere& QOR3DBoundingSphere::operator+=(const QOR3DBoundingSphere& other)
{
  if (other._Empty) return *this;
  if (_Empty)
  {
    *this = other;
    return *this;
  }
  // Done before the geometric tests, because their early returns would otherwise lose a larger
  // screen radius.
  if (other._ScreenRadius > _ScreenRadius) _ScreenRadius = other._ScreenRadius;
  float dx = other._Center.x - _Center.x, dy = other._Center.y - _Center.y, dz = other._Center.z - _Center.z;
  float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  // With a non-finite distance the centre and model radius stay as they were.
  if (!std::isfinite(d)) return *this;
  // Smallest sphere holding both: keep the one that already holds the other, else span them end to end.
  if (d + other._ModelRadius <= _ModelRadius) return *this;
  if (d + _ModelRadius <= other._ModelRadius)
  {
    _Center = other._Center;
    _ModelRadius = other._ModelRadius;
    return *this;
  }
  // Example: radii 1 and 2 with centres 5 apart give radius (5 + 1 + 2) / 2 = 4 and k = (4 - 1) /
  // 5 = 0.6, so the centre moves 3 towards the other. Equal centres with finite radii have already
  // returned above, so d is not zero in the division.
  float radius = (d + _ModelRadius + other._ModelRadius) * 0.5f;
  float k = (radius - _ModelRadius) / d;
  _Center = QORMathPointf(_Center.x + dx * k, _Center.y + dy * k, _Center.z + dz * k);
  _ModelRadius = radius;
  return *this;
}

// --- QORRep ---

QORRep::QORRep() = default;
QORRep::~QORRep() = default;

void QORRep::Destroy(QORRep* rep)
{
  if (!rep) return;
  if (rep->IsAKindOf(QOR3DRep::MetaObject()))
  {
    QOR3DRep* rep3D = static_cast<QOR3DRep*>(rep);
    // RemoveChild only unlinks; the reference the bag held is the one released below.
    if (QOR3DBagRep* bag = rep3D->GetParentBag()) bag->RemoveChild(rep3D);
  }
  rep->Release();
}

// --- QOR3DRep ---

unsigned long long QOR3DRep::s_Changes = 0;

QOR3DRep::QOR3DRep()
  : _NoShowMode(0), _NoShowFlag(0), _NoPick(0), _InheritanceMode(0), _BoundingSphere(), _Parent(nullptr)
{
}

QOR3DRep::~QOR3DRep()
{
  // Released by another road than its bag: the bag must not keep a dangling child.
  if (_Parent) _Parent->RemoveChild(this);
}

// --- QOR3DBagRep ---

QOR3DBagRep::QOR3DBagRep() : _Children(), _Matrix(), _HasMatrix(0) {}

QOR3DBagRep* QOR3DBagRep::CreateRep() { return new QOR3DBagRep(); }

QOR3DBagRep::~QOR3DBagRep()
{
  // The list is emptied and each back pointer cleared before Release, so a child's destructor does
  // not call RemoveChild on this bag while the loop runs.
  std::vector<QOR3DRep*> children;
  children.swap(_Children);
  for (QOR3DRep* child : children)
  {
    child->_Parent = nullptr;
    child->Release();
  }
}

long QOR3DBagRep::AddChild(QOR3DRep* child)
{
  if (!child || child == this) return E_FAIL;
  if (child->_Parent == this) return S_OK;
  // A bag may not hold one of its ancestors: the tree would become a cycle.
  for (QOR3DBagRep* b = this; b; b = b->_Parent)
    if (b == child) return E_FAIL;
  // Must come before the new parent is set, since RemoveChild clears _Parent.
  if (child->_Parent) child->_Parent->RemoveChild(child);
  child->_Parent = this;
  _Children.push_back(child);
  ++s_Changes;
  return S_OK;
}

long QOR3DBagRep::RemoveChild(QOR3DRep* child)
{
  auto found = std::find(_Children.begin(), _Children.end(), child);
  if (!child || found == _Children.end()) return E_FAIL;
  _Children.erase(found);
  child->_Parent = nullptr;
  ++s_Changes;
  return S_OK;
}

void QOR3DBagRep::ComputePickableSpheres() const
{
  _PickableKnown = 1;
  _PickableChanges = s_Changes;
  _PickableUsable = 1;
  _WidestCount = 0;
  QOR3DBoundingSphere all;
  float widest = 0.f;
  int pickable = 0;
  auto mayBeHit = [](const QOR3DRep* child) { return child && !child->IsHidden() && child->IsPickable(); };
  for (QOR3DRep* child : _Children)
  {
    if (!mayBeHit(child)) continue;
    const QOR3DBoundingSphere& sphere = child->GetBoundingSphere();
    const QORMathPointf& c = sphere.GetCenter();
    // typeid compares the exact type, so a class derived from QOR3DCustomRep also makes the sphere
    // unusable, as does a nested bag.
    if (typeid(*child) != typeid(QOR3DCustomRep) || sphere.IsEmpty() || !std::isfinite(c.x) || !std::isfinite(c.y) ||
        !std::isfinite(c.z) || !std::isfinite(sphere.GetModelRadius()) || !std::isfinite(sphere.GetScreenRadius()))
    {
      _PickableUsable = 0;
      break;
    }
    all += sphere;
    widest = std::max(widest, sphere.GetScreenRadius());
    pickable++;
  }
  _PickableSphere = all;
  _BesidesWidest = QOR3DBoundingSphere();
  // No child stands apart when nothing may be hit or when no screen radius is above zero.
  if (!_PickableUsable || !(widest > 0.f)) return;
  QOR3DBoundingSphere besides;
  for (size_t i = 0; i < _Children.size(); ++i)
  {
    const QOR3DRep* child = _Children[i];
    if (!mayBeHit(child)) continue;
    const QOR3DBoundingSphere& sphere = child->GetBoundingSphere();
    // Second pass: screen radii 40, 5, 40, 3 put indices 0 and 2 in _Widest and merge the other
    // two into besides. A fifth child at 40 would exceed MostWidest and reset the count to 0.
    if (sphere.GetScreenRadius() < widest) besides += sphere;
    else if (_WidestCount < MostWidest) _Widest[_WidestCount++] = static_cast<int>(i);
    else
    {
      _WidestCount = 0;
      return;
    }
  }
  // When all are the widest, none stands apart.
  if (_WidestCount == pickable) _WidestCount = 0;
  else _BesidesWidest = besides;
}

const QOR3DBoundingSphere* QOR3DBagRep::GetPickableChildrenSphere() const
{
  KnowPickableSpheres();
  return _PickableUsable ? &_PickableSphere : nullptr;
}

int QOR3DBagRep::GetWidestChildCount() const
{
  KnowPickableSpheres();
  return _WidestCount;
}

QOR3DRep* QOR3DBagRep::GetWidestChild(int index) const
{
  // Refreshes first, because _Widest holds positions in _Children, which an added or removed child
  // can shift.
  KnowPickableSpheres();
  return index >= 0 && index < _WidestCount ? GetChild(_Widest[index]) : nullptr;
}

const QOR3DBoundingSphere& QOR3DBagRep::GetSphereBesidesWidest() const
{
  // Also empty whenever GetWidestChildCount is 0, so check the count before reading emptiness as
  // "no other children".
  KnowPickableSpheres();
  return _BesidesWidest;
}

QOR3DRep* QOR3DBagRep::GetChild(int index) const
{
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return _Children[static_cast<size_t>(index)];
}

// --- QOR3DCustomRep ---

QOR3DCustomRep::QOR3DCustomRep() = default;

QOR3DCustomRep* QOR3DCustomRep::CreateRep() { return new QOR3DCustomRep(); }

QOR3DCustomRep::~QOR3DCustomRep()
{
  std::vector<Entry> primitives;
  primitives.swap(_Primitives);
  for (Entry& e : primitives) QORGraphicPrimitive::Destroy(e.Primitive);
}

long QOR3DCustomRep::AddGP(QORGraphicPrimitive* primitive, const QORGraphicAttributeSet& attributes)
{
  if (!primitive) return E_FAIL;
  // Held twice it would be destroyed twice.
  for (const Entry& e : _Primitives)
    if (e.Primitive == primitive) return E_FAIL;
  _Primitives.push_back({primitive, attributes});
  return S_OK;
}

long QOR3DCustomRep::RemoveGP(QORGraphicPrimitive* primitive)
{
  for (auto it = _Primitives.begin(); it != _Primitives.end(); ++it)
    if (primitive && it->Primitive == primitive)
    {
      // Later primitives move down one index. The return follows at once because erase invalidates
      // the iterator.
      _Primitives.erase(it);
      return S_OK;
    }
  return E_FAIL;
}

long QOR3DCustomRep::ReplaceGP(QORGraphicPrimitive* oldPrimitive, QORGraphicPrimitive* newPrimitive,
                               const QORGraphicAttributeSet& attributes)
{
  if (!oldPrimitive || !newPrimitive) return E_FAIL;
  Entry* slot = nullptr;
  // Scans the whole list even after finding the slot, so a newPrimitive held elsewhere is refused.
  // Passing the same primitive twice matches the first branch and just replaces its attributes.
  for (Entry& e : _Primitives)
  {
    if (e.Primitive == oldPrimitive) slot = &e;
    else if (e.Primitive == newPrimitive) return E_FAIL;
  }
  if (!slot) return E_FAIL;
  slot->Primitive = newPrimitive;
  slot->Attributes = attributes;
  return S_OK;
}

QORGraphicPrimitive* QOR3DCustomRep::GetGP(int index) const
{
  if (index < 0 || index >= GetGPCount()) return nullptr;
  return _Primitives[static_cast<size_t>(index)].Primitive;
}

long QOR3DCustomRep::GetGraphicAttributeSet(int index, QORGraphicAttributeSet& set) const
{
  if (index < 0 || index >= GetGPCount()) return E_FAIL;
  set = _Primitives[static_cast<size_t>(index)].Attributes;
  return S_OK;
}

long QOR3DCustomRep::SetGraphicAttributeSet(int index, const QORGraphicAttributeSet& set)
{
  if (index < 0 || index >= GetGPCount()) return E_FAIL;
  _Primitives[static_cast<size_t>(index)].Attributes = set;
  return S_OK;
}

// --- QORModelForRep3D ---

QORModelForRep3D::QORModelForRep3D() : _Rep(nullptr) {}

QORModelForRep3D::~QORModelForRep3D()
{
  QORRep* rep = _Rep;
  _Rep = nullptr;
  QORRep::Destroy(rep);
}

void QORModelForRep3D::SetRep(QORRep* rep)
{
  // Setting the same representation again must not destroy it. Otherwise the new one is stored
  // before the old is destroyed, so _Rep does not point at the old one meanwhile; null simply
  // clears it.
  if (rep == _Rep) return;
  QORRep* old = _Rep;
  _Rep = rep;
  QORRep::Destroy(old);
}
