/*
 * Tests a manipulator's life in the host from construction to teardown, with its slots, callbacks,
 * notifications to the father and model matrix. Construction runs the creation sequence, which
 * writes to _Log, puts a model object with a bag of representations in the interactive set and
 * subscribes to the 3D manipulators. The tests then look at that state directly, or at what the
 * father has received. Either RequestDelayedDestruction or the last Release must undo it, and a
 * test that watches an object past that point holds its own reference. Some mistakes, such as a
 * double release, may show up only under ASan.
 */
#include "QORFrameTestManip.h"
#include "support/QORHostFixture.h"

#include "commands/QORInteractionNotifications.h"

#include <type_traits>

// A copy would share the slot arrays and the model object with its source and free them twice: the base offers
// no copying at all.
static_assert(!std::is_copy_constructible<QORSurfacicManipulator>::value &&
                !std::is_copy_assignable<QORSurfacicManipulator>::value,
              "manipulators are not copyable");

namespace
{
class QORManipulatorBase : public QORHostFixture
{
protected:
  QORFrameTestManip* Make(const QORFrameTestManip::Config& config = QORFrameTestManip::Config())
  {
    return new QORFrameTestManip(Father(), config, &_Log);
  }
  std::vector<std::string> _Log;
};

// A command that sends one interaction notification with a mouse event, as a 3D manipulator does.
QORInteractionNotification* EventWith(int modifiers)
{
  QORMouseEvent* event = new QORMouseEvent(10.f, 20.f, modifiers);
  QORInteractionNotification* n = new QORManipulate(event);
  // Gives up the local reference. The Control state is read from the notification later, so it
  // must hold a reference of its own to the event; the caller in turn releases the notification.
  event->Release();
  return n;
}
} // namespace

TEST_F(QORManipulatorBase, InitCommandCallsTheSubclassInItsFixedOrder)
{
  QORFrameTestManip* m = Make();
  // Make does nothing but construct, so these four calls are made during construction. Comparing
  // the whole vector catches an extra or missing call as well as a wrong order.
  std::vector<std::string> expected = {"UpdateReps", "UpdateContextMenus", "CreateManipulators", "UpdateManipulators"};
  EXPECT_EQ(_Log, expected);

  // Model object in the interactive set, representations in its bag, one 3D manipulator per manipulator rep.
  ASSERT_NE(m->_ModelForRep, nullptr);
  EXPECT_EQ(m->_ISO, ISO());
  EXPECT_TRUE(ISO()->Contains(m->_ModelForRep));
  QOR3DBagRep* bag = static_cast<QOR3DBagRep*>(m->_ModelForRep->GiveRep());
  ASSERT_NE(bag, nullptr);
  EXPECT_EQ(bag->GetChildCount(), 4);
  EXPECT_FALSE(bag->HasMatrix());
  for (int i = 0; i < 3; i++)
  {
    ASSERT_NE(m->GetManip(i), nullptr);
    EXPECT_EQ(m->GetManip(i)->GetRep(), m->GetManipRep(i));
    EXPECT_EQ(m->GetManip(i)->GetFather(), m);
  }
  // QORContext and QOREndContext on each of the three 3D manipulators.
  EXPECT_EQ(m->_CallbackIds.Size(), 6);
  EXPECT_EQ(m->GetFather(), Father());
  Detach(m);
}

TEST_F(QORManipulatorBase, InitCommandRunsOnceInALife)
{
  QORFrameTestManip* m = Make();
  QORModelForRep3D* model = m->_ModelForRep;
  _Log.clear();
  // A second run would create another model object and raise the callback count from 6 to 12; the
  // same pointer and count show that it stops at once.
  m->InitCommand(1);
  EXPECT_TRUE(_Log.empty());
  EXPECT_EQ(m->_ModelForRep, model);
  EXPECT_EQ(m->_CallbackIds.Size(), 6);

  // Once detached, it stays out of the scene.
  m->RequestDelayedDestruction();
  // Teardown does not make InitCommand available again: a late call must not put a new model
  // object in the interactive set, so the pointers stay null and the counts zero.
  m->InitCommand(1);
  EXPECT_TRUE(_Log.empty());
  EXPECT_EQ(m->_ModelForRep, nullptr);
  EXPECT_EQ(m->GetManip(0), nullptr);
  EXPECT_EQ(m->_CallbackIds.Size(), 0);
  EXPECT_EQ(ISO()->GetElementCount(), 0);
  Detach(m);
}

TEST_F(QORManipulatorBase, EveryFamilyChecksItsIndex)
{
  // Negative counts are no slots at all.
  struct Case
  {
    int nbManip, nbRep, nbNotification;
  } cases[] = {{3, 1, 3}, {0, 0, 0}, {4, 2, 4}, {0, 2, 0}, {-2, -1, -5}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "slots " << c.nbManip << ", " << c.nbRep << ", " << c.nbNotification);
    QORFrameTestManip::Config config;
    config.NbManip = c.nbManip;
    config.NbRep = c.nbRep;
    config.NbNotification = c.nbNotification;
    QORFrameTestManip* m = Make(config);
    if (c.nbManip <= 0)
    {
      EXPECT_EQ(m->_Manips, nullptr);
    }
    if (c.nbRep <= 0)
    {
      EXPECT_EQ(m->_Reps, nullptr);
    }
    // Both ends of the range and beyond: for 3 slots the indices are -1, 0, 2, 3 and 1000, of
    // which 0 and 2 are valid. With 0 or -2 slots even index 0 has to give null.
    for (int index : {-1, 0, c.nbManip - 1, c.nbManip, 1000})
    {
      bool valid = index >= 0 && index < c.nbManip;
      EXPECT_EQ(m->GetManip(index) != nullptr, valid) << index;
      EXPECT_EQ(m->GetManipRep(index) != nullptr, valid) << index;
    }
    for (int index : {-1, 0, c.nbRep - 1, c.nbRep})
      EXPECT_EQ(m->GetRep(index) != nullptr, index >= 0 && index < c.nbRep) << index;
    for (int index : {-1, 0, c.nbNotification - 1, c.nbNotification})
    {
      QORSurfacicManipulatorNotification* n = m->GetNotification(index, nullptr, nullptr);
      // QORFrameTestManip fills three notification slots at most, so with 4 slots index 3 is in
      // range yet holds nothing and gives null.
      bool valid = index >= 0 && index < c.nbNotification && index < 3;
      EXPECT_EQ(n != nullptr, valid) << index;
      // GetNotification hands over a reference that the caller has to release.
      if (n) n->Release();
    }
    // Writes through invalid indices land nowhere.
    QOR3DCustomRep* stray = QORFrameTestManip::MakeRep(4);
    // A slot count used as an index is one past the last slot, or itself negative. stray must come
    // out with no parent bag, because the test still owns it and destroys it below.
    m->SetRep(c.nbRep, stray);
    m->SetManipRep(-1, stray);
    m->SetNotification(c.nbNotification, QORSurfacicNotificationPrototypes::TranslatorLength());
    EXPECT_EQ(stray->GetParentBag(), nullptr);
    QORRep::Destroy(stray);
    Detach(m);
  }
}

TEST_F(QORManipulatorBase, InvalidManipIndexHandsOutANullThatCannotBeCorrupted)
{
  QORFrameTestManip* m = Make();
  QOR3DManipulator*& shared = m->GetManip(7);
  EXPECT_EQ(shared, nullptr);
  shared = m->GetManip(0); // a careless write through the shared variable
  // The shared variable still holds handle 0 at this point; GetManip has to set it back to null
  // before returning it.
  EXPECT_EQ(m->GetManip(-3), nullptr) << "the next caller still reads null";
  EXPECT_EQ(&m->GetManip(-3), &m->GetManip(42)) << "one shared variable";
  Detach(m);
}

TEST_F(QORManipulatorBase, SetRepAndSetManipRepReplaceInTheBag)
{
  QORFrameTestManip* m = Make();
  QOR3DBagRep* bag = static_cast<QOR3DBagRep*>(m->_ModelForRep->GiveRep());
  QOR3DRep* rep0 = m->GetRep(0);
  QOR3DRep* manipRep1 = m->GetManipRep(1);

  // Replacing a representation by itself has to be caught first: destroying the old one would
  // leave the slot with a freed pointer.
  m->SetRep(0, rep0); // the same representation: nothing changes
  m->SetManipRep(1, manipRep1);
  EXPECT_EQ(m->GetRep(0), rep0);
  EXPECT_EQ(bag->GetChildCount(), 4);

  QOR3DCustomRep* replacement = QORFrameTestManip::MakeRep(4);
  m->SetRep(0, replacement); // the old one is destroyed (ASan sees a use or leak)
  EXPECT_EQ(m->GetRep(0), replacement);
  EXPECT_EQ(replacement->GetParentBag(), bag);
  m->SetRep(0, nullptr);
  EXPECT_EQ(m->GetRep(0), nullptr);
  EXPECT_EQ(bag->GetChildCount(), 3);

  // The slot's 3D manipulator still draws the old handle: it leaves the bag and is kept until teardown.
  m->SetManipRep(1, nullptr);
  EXPECT_EQ(m->GetManipRep(1), nullptr);
  EXPECT_EQ(manipRep1->GetParentBag(), nullptr);
  EXPECT_EQ(m->GetManip(1)->GetRep(), manipRep1);
  EXPECT_EQ(bag->GetChildCount(), 2);
  // Put back, it is the bag's again and ends once with it (ASan sees a second end).
  m->SetManipRep(1, manipRep1);
  EXPECT_EQ(manipRep1->GetParentBag(), bag);
  Detach(m);
}

TEST_F(QORManipulatorBase, SendNotificationToFatherCarriesModeAndControl)
{
  QORFrameTestManip* m = Make();
  QORCommand* sender = m->GetManip(0);
  QORInteractionNotification* withCtrl = EventWith(QORMouseEvent::Control | QORMouseEvent::Shift);
  QORInteractionNotification* withShift = EventWith(QORMouseEvent::Shift);
  m->SendNotificationToFather(0, QORSurfacicManipulatorNotification::Manipulate, sender, withCtrl);
  m->SendNotificationToFather(1, QORSurfacicManipulatorNotification::ValueChange, sender, withShift);
  m->SendNotificationToFather(2, QORSurfacicManipulatorNotification::Edit, nullptr, withCtrl);
  m->SendNotificationToFather(3, QORSurfacicManipulatorNotification::Edit, sender, withCtrl); // no such slot
  withCtrl->Release();
  withShift->Release();

  const std::vector<QORReceived>& got = Father()->Received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Kind, "QORSurfacicManipulatorNotification_Rotator_AngleManipID");
  EXPECT_EQ(got[0].Mode, 1);
  // Control and Shift together give 4, while Shift alone gives 0 below, so the Control bit is
  // picked out and the rest is dropped.
  EXPECT_EQ(got[0].Ctrl, 4);
  EXPECT_EQ(got[1].Kind, "QORSurfacicManipulatorNotification_Rotator_InvertManipID");
  EXPECT_EQ(got[1].Mode, 6);
  EXPECT_EQ(got[1].Ctrl, 0);
  EXPECT_EQ(got[2].Kind, "QORSurfacicManipulatorNotification_Rotator_AngleLabelManipID");
  EXPECT_EQ(got[2].Ctrl, 0) << "a null sender has no mouse event";

  // A null prototype is allowed and empties the slot; the count of 3 from above must not grow.
  m->SetNotification(0, nullptr);
  m->SendNotificationToFather(0, QORSurfacicManipulatorNotification::Manipulate, sender, nullptr);
  EXPECT_EQ(Father()->Received().size(), 3u) << "an empty slot sends nothing";
  Detach(m);
}

namespace
{
// A father that keeps every manipulator notification it is sent, as a host that queues them for later.
class QORKeepingFather : public QORCommand
{
public:
  QORKeepingFather() : QORCommand(nullptr, "KeepingFather") {}
  ~QORKeepingFather() override
  {
    for (QORSurfacicManipulatorNotification* n : Kept) n->Release();
  }
  void AnalyseNotification(QORCommand*, QORNotification* notification) override
  {
    // The static_cast below is unchecked, so other kinds of notification have to be turned away
    // first.
    if (!notification->IsAKindOf(QORSurfacicManipulatorNotification::ClassName())) return;
    notification->AddRef();
    Kept.push_back(static_cast<QORSurfacicManipulatorNotification*>(notification));
  }
  std::vector<QORSurfacicManipulatorNotification*> Kept;
};
} // namespace

// The notification of a slot is sent again when the father let it go; one the father keeps is never changed
// afterwards, and each send carries its own mode, Control state and class.
TEST_F(QORManipulatorBase, ANotificationTheFatherKeepsIsNeverReused)
{
  QORFrameTestManip* m = Make();
  QORCommand* sender = m->GetManip(0);
  QORInteractionNotification* withCtrl = EventWith(QORMouseEvent::Control);
  QORInteractionNotification* plain = EventWith(0);

  // Father() notes the values and lets go, so one notification may serve all three sends. The
  // Control state goes from 4 to 0, which fails if a reuse leaves the old value in place.
  m->SendNotificationToFather(0, QORSurfacicManipulatorNotification::BeginManipulate, sender, withCtrl);
  m->SendNotificationToFather(0, QORSurfacicManipulatorNotification::Manipulate, sender, plain);
  m->SendNotificationToFather(0, QORSurfacicManipulatorNotification::EndManipulate, nullptr, nullptr);
  const std::vector<QORReceived>& got = Father()->Received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Mode, 0);
  EXPECT_EQ(got[0].Ctrl, 4);
  EXPECT_EQ(got[1].Mode, 1);
  EXPECT_EQ(got[1].Ctrl, 0) << "a reused notification starts again without Control";
  EXPECT_EQ(got[2].Mode, 2);

  QORKeepingFather* keeper = new QORKeepingFather();
  m->SetFather(keeper);
  m->SendNotificationToFather(0, QORSurfacicManipulatorNotification::BeginManipulate, sender, withCtrl);
  m->SendNotificationToFather(0, QORSurfacicManipulatorNotification::Manipulate, sender, plain);
  // Changes the slot between two sends: what was kept from the old prototype must stay as it was,
  // and the next send must take the class of the new one.
  m->SetNotification(0, QORSurfacicNotificationPrototypes::TranslatorLength());
  m->SendNotificationToFather(0, QORSurfacicManipulatorNotification::EndManipulate, sender, withCtrl);
  ASSERT_EQ(keeper->Kept.size(), 3u);
  EXPECT_NE(keeper->Kept[0], keeper->Kept[1]);
  EXPECT_NE(keeper->Kept[1], keeper->Kept[2]);
  EXPECT_EQ(keeper->Kept[0]->GetMode(), QORSurfacicManipulatorNotification::BeginManipulate);
  EXPECT_EQ(keeper->Kept[0]->GetCtrlIsPressed(), 4);
  EXPECT_EQ(keeper->Kept[1]->GetMode(), QORSurfacicManipulatorNotification::Manipulate);
  EXPECT_EQ(keeper->Kept[1]->GetCtrlIsPressed(), 0);
  EXPECT_STREQ(keeper->Kept[1]->IsA(), "QORSurfacicManipulatorNotification_Rotator_AngleManipID");
  EXPECT_STREQ(keeper->Kept[2]->IsA(), "QORSurfacicManipulatorNotification_Translator_LengthManipID")
    << "a prototype set since the last send gives its own class";
  EXPECT_EQ(keeper->Kept[2]->GetMode(), QORSurfacicManipulatorNotification::EndManipulate);

  withCtrl->Release();
  plain->Release();
  // The fixture's father goes back in before the teardown, so the manipulator no longer refers to
  // keeper when that is released.
  m->SetFather(Father());
  Detach(m);
  keeper->Release();
}

namespace
{
// Records the calls of a subscription made through AddCB.
class QORSubscriberManip : public QORFrameTestManip
{
public:
  using QORFrameTestManip::QORFrameTestManip;
  void SeenCB(QORCommand*, QORNotification*, void* data)
  {
    // The pointer carries a small integer put there by the test's casts and is never dereferenced.
    Seen.push_back(static_cast<int>(reinterpret_cast<intptr_t>(data)));
  }
  std::vector<int> Seen;
};
} // namespace

TEST_F(QORManipulatorBase, AddCBSubscriptionsEndWithRemoveAllCBs)
{
  QORSubscriberManip* m = new QORSubscriberManip(Father(), QORFrameTestManip::Config(), &_Log);
  QOR3DManipulator* handle = m->GetManip(0);
  m->AddCB(handle, QORManipulate::ClassName(), QOR_NOTIFICATION_METHOD(&QORSubscriberManip::SeenCB),
           reinterpret_cast<void*>(static_cast<intptr_t>(1)));
  QORManipulate pattern(nullptr, 0);
  // The other way to subscribe, by a sample notification instead of a class name. One
  // QORManipulate must then reach both subscriptions, with the data 1 and 2 in the order they were
  // added.
  m->AddCB(handle, &pattern, QOR_NOTIFICATION_METHOD(&QORSubscriberManip::SeenCB),
           reinterpret_cast<void*>(static_cast<intptr_t>(2)));
  EXPECT_EQ(m->_CallbackIds.Size(), 8);

  handle->SendInteraction(new QORManipulate());
  handle->SendInteraction(new QOREndManipulate()); // another class: no match
  EXPECT_EQ(m->Seen, (std::vector<int>{1, 2}));

  // Ends the 6 subscriptions from construction as well as the 2 added here. Seen stays at two
  // entries after the next send.
  m->RemoveAllCBs();
  EXPECT_EQ(m->_CallbackIds.Size(), 0);
  handle->SendInteraction(new QORManipulate());
  EXPECT_EQ(m->Seen.size(), 2u);
  Detach(m);
}

TEST_F(QORManipulatorBase, RequestDelayedDestructionDetachesEverything)
{
  QORFrameTestManip* m = Make();
  QORModelForRep3D* model = m->_ModelForRep;
  model->AddRef(); // watch the model object outlive the manipulator's reference
  QOR3DManipulator* handle = m->GetManip(0);
  handle->AddRef();
  // Taken after the test's own AddRef, so the later drop of 2 counts references held by others,
  // and the test's one keeps the model alive for the checks.
  unsigned long modelRefs = model->GetRefCount();

  m->RequestDelayedDestruction();
  for (int i = 0; i < 3; i++)
  {
    EXPECT_EQ(m->GetManip(i), nullptr);
    EXPECT_EQ(m->GetManipRep(i), nullptr);
  }
  EXPECT_EQ(m->GetRep(0), nullptr);
  EXPECT_EQ(m->_ModelForRep, nullptr);
  EXPECT_EQ(m->_ISO, nullptr);
  EXPECT_EQ(m->_CallbackIds.Size(), 0);
  EXPECT_FALSE(ISO()->Contains(model));
  EXPECT_EQ(model->GetRefCount(), modelRefs - 2) << "the interactive set's and the manipulator's references went";
  EXPECT_TRUE(handle->IsDestructionRequested());
  EXPECT_FALSE(m->IsDestructionRequested()) << "the father's release ends the manipulator itself";

  // The manipulator object still exists after the request, so calls on it must simply do nothing;
  // the father's empty list covers this send and the menu event alike.
  m->SendNotificationToFather(0, QORSurfacicManipulatorNotification::Manipulate, nullptr, nullptr);
  handle->SendContext(nullptr, nullptr); // the menu subscriptions are gone
  EXPECT_TRUE(Father()->Received().empty());

  m->RequestDelayedDestruction(); // a second call finds nothing to do
  m->UpdateDisplay();             // nor does a refresh of a detached manipulator
  model->Release();
  handle->Release();
  Detach(m);
}

TEST_F(QORManipulatorBase, ReleaseWithoutRequestDelayedDestructionStillDetaches)
{
  QORFrameTestManip* m = Make();
  QORModelForRep3D* model = m->_ModelForRep;
  model->AddRef();
  QOR3DManipulator* handle = m->GetManip(2);
  handle->AddRef();

  // The last reference goes here, so the destructor itself has to do the detaching, and m must not
  // be used after it.
  m->Release(); // the father forgot RequestDelayedDestruction
  EXPECT_FALSE(ISO()->Contains(model));
  EXPECT_EQ(model->GetRefCount(), 1u);
  EXPECT_TRUE(handle->IsDestructionRequested());
  // Would call into the freed manipulator if its subscriptions had survived (ASan).
  QORDlgContextualMenu* menu = new QORDlgContextualMenu(nullptr, "Menu");
  handle->SendContext(menu, nullptr);
  handle->SendEndContext(nullptr);
  menu->RequestDelayedDestruction();
  model->Release();
  handle->Release();
  Idle();
}

TEST_F(QORManipulatorBase, EditorModelMatrixIsTakenOnlyWhenAsked)
{
  QORMathTransformation shifted(QORMathVector(10.0, 0.0, 0.0));
  Session().GetEditor().SetModelMatrix(shifted);

  QORFrameTestManip::Config ignore;
  ignore.UseEditorMatrix = 0;
  QORFrameTestManip* m0 = Make(ignore);
  EXPECT_TRUE(m0->ModelMatrixIsIdentity());
  EXPECT_TRUE(m0->GetModelMatrix().IsIdentity());
  EXPECT_FALSE(static_cast<QOR3DBagRep*>(m0->_ModelForRep->GiveRep())->HasMatrix());

  QORFrameTestManip* m1 = Make();
  EXPECT_FALSE(m1->ModelMatrixIsIdentity());
  // The shift of 10 along X takes 1 to 11, and the inverse brings 11 back to 1.
  QORMathPoint p = m1->GetModelMatrix() * QORMathPoint(1.0, 2.0, 3.0);
  QORMathPoint back = m1->GetInverseModelMatrix() * p;
  EXPECT_DOUBLE_EQ(p.GetX(), 11.0);
  EXPECT_NEAR(back.GetX(), 1.0, 1e-12);
  QOR3DBagRep* bag = static_cast<QOR3DBagRep*>(m1->_ModelForRep->GiveRep());
  ASSERT_TRUE(bag->HasMatrix());
  QORMathPoint drawn = bag->GetMatrix().Apply(QORMathPoint(1.0, 2.0, 3.0));
  // A wider tolerance than the 1e-12 above, in keeping with a drawing matrix of single precision.
  EXPECT_NEAR(drawn.GetX(), 11.0, 1e-5);
  EXPECT_NEAR(drawn.GetY(), 2.0, 1e-5);
  Detach(m0);
  Detach(m1);
}

TEST_F(QORManipulatorBase, AnEditorMatrixWithoutUsableInverseIsIgnored)
{
  // Read as three axis triples and a translation: the third axis is zero, so the determinant is 0
  // and no inverse exists, even though the shift of 5 alone would be usable.
  const double flat[12] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 5, 0, 0};     // squashes Z: no inverse
  // Has an inverse in double precision, but 1e300 is far above the largest float, about 3.4e38, so
  // a single-precision matrix could not hold it.
  const double huge[12] = {1e300, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}; // beyond single precision
  for (const double* coef : {flat, huge})
  {
    Session().GetEditor().SetModelMatrix(QORMathTransformation(coef));
    QORFrameTestManip* m = Make();
    EXPECT_TRUE(m->ModelMatrixIsIdentity()) << coef[0];
    EXPECT_TRUE(m->GetInverseModelMatrix().IsIdentity());
    EXPECT_FALSE(static_cast<QOR3DBagRep*>(m->_ModelForRep->GiveRep())->HasMatrix());
    Detach(m);
  }
}

TEST_F(QORManipulatorBase, WithoutEditorTheRepresentationsStillGoToTheBag)
{
  // Set first and then removed with its editor, so a matrix picked up despite the missing editor
  // would show as a non-identity.
  Session().GetEditor().SetModelMatrix(QORMathTransformation(QORMathVector(0.0, 5.0, 0.0)));
  Session().RemoveCurrentEditor();
  QORFrameTestManip* m = Make();
  EXPECT_EQ(m->_ISO, nullptr);
  EXPECT_TRUE(m->ModelMatrixIsIdentity());
  ASSERT_NE(m->_ModelForRep, nullptr);
  EXPECT_EQ(static_cast<QOR3DBagRep*>(m->_ModelForRep->GiveRep())->GetChildCount(), 4);
  EXPECT_EQ(ISO()->GetElementCount(), 0);
  // No result is checked: the two calls must get through with _ISO null.
  m->SetShowMode(0); // interactive-set updates are skipped
  m->SetScaleValue(2.0);
  Detach(m);
}
