/*
 * Exercises runtime type information and reference counting on a small hierarchy, QORTestCircle
 * under QORTestShape under QORBaseUnknown. The macros give each class a metaclass linked to its
 * parent's, and the kind tests climb that chain. A static counter of destructor calls shows when
 * the last reference, raw or held by a QORVar, ends an object.
 */
#include "objectmodel/QORBaseUnknown.h"

#include <gtest/gtest.h>

class QORTestShape : public QORBaseUnknown
{
  QOR_DECLARE_METACLASS(QORTestShape)
public:
  ~QORTestShape() override { Deleted++; }
  static int Deleted;
};
int QORTestShape::Deleted = 0;
QOR_DEFINE_METACLASS(QORTestShape, QORBaseUnknown, "QORNull", "QORTests")

class QORTestCircle : public QORTestShape
{
  QOR_DECLARE_METACLASS(QORTestCircle)
};
QOR_DEFINE_METACLASS(QORTestCircle, QORTestShape, "QORNull", "QORTests")

TEST(ObjectModel, MetaclassIsOnePerNameWhateverLaterCallsPass)
{
  const QORMetaClass* meta = QORTestCircle::MetaObject();
  // The name alone identifies a metaclass: a later call with another library and no parent gets
  // the registered one, whose data stay as they were, as the checks below show.
  EXPECT_EQ(fct_RetrieveMetaObject("QORTestCircle", 1, nullptr, "QORNull", "Other", 1), meta);
  EXPECT_EQ(QORFindMetaObject("QORTestCircle"), meta);
  EXPECT_EQ(QORFindMetaObject("QORNoSuchClass"), nullptr);
  EXPECT_EQ(fct_RetrieveMetaObject(nullptr, 1, nullptr, "QORNull", "x", 1), nullptr);
  EXPECT_STREQ(meta->GetLibraryName(), "QORTests");
  EXPECT_EQ(meta->GetParent(), QORTestShape::MetaObject());
  EXPECT_EQ(meta->GetInstanceSize(), sizeof(QORTestCircle));
  EXPECT_NE(QORTestCircle::ClassId(), QORTestShape::ClassId());
  EXPECT_EQ(QORTestCircle::CreateItself(), nullptr);
}

TEST(ObjectModel, KindTestsWalkTheParentChain)
{
  QORTestShape* circle = new QORTestCircle();
  struct
  {
    const char* name;
    unsigned char kind;
  } cases[] = {
    {"QORTestCircle", 1}, {"QORTestShape", 1}, {"QORBaseUnknown", 1}, {"QORTestSquare", 0}, {nullptr, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(circle->IsAKindOf(c.name), c.kind) << (c.name ? c.name : "null");
  EXPECT_TRUE(circle->IsAKindOf(QORTestShape::MetaObject()));
  // The cast picks the metaclass overload, since a bare nullptr would fit the name overload as
  // well.
  EXPECT_FALSE(circle->IsAKindOf(static_cast<const QORMetaClass*>(nullptr)));
  EXPECT_STREQ(circle->IsA(), "QORTestCircle");
  EXPECT_STREQ(QORTestCircle::ClassName(), "QORTestCircle");
  EXPECT_EQ(circle->GetMetaObject(), QORTestCircle::MetaObject());
  QORTestShape shape;
  EXPECT_FALSE(shape.IsAKindOf("QORTestCircle"));
  // Gives back the creator's reference; shape above lives on the stack and is not released.
  circle->Release();
}

TEST(ObjectModel, ReferenceCountingDeletesAtZero)
{
  // The counter runs across all tests, so only differences from this start mean anything.
  int before = QORTestShape::Deleted;
  QORTestShape* s = new QORTestShape();
  EXPECT_EQ(s->GetRefCount(), 1u);
  EXPECT_EQ(s->AddRef(), 2u);
  EXPECT_EQ(s->Release(), 1u);
  EXPECT_EQ(QORTestShape::Deleted, before);
  EXPECT_EQ(s->Release(), 0u);
  EXPECT_EQ(QORTestShape::Deleted, before + 1);

  QORVar<QORTestShape> handle(new QORTestShape());
  handle->Release(); // the creator's reference: the handle now holds the only one
  EXPECT_EQ(handle->GetRefCount(), 1u);
  QORVar<QORTestShape> copy(handle);
  EXPECT_EQ(copy->GetRefCount(), 2u);
  // Assigning the object a handle already holds must leave the count at 2.
  copy = handle;
  EXPECT_EQ(copy->GetRefCount(), 2u);
  copy.Release();
  EXPECT_TRUE(!copy);
  // The handle held the last reference, so assigning null deletes the object.
  handle = static_cast<QORTestShape*>(nullptr);
  EXPECT_EQ(QORTestShape::Deleted, before + 2);
}
