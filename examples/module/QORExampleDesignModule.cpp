// An example design command in a module of its own: the shape of a host's plug-in that uses the manipulators.

#include "QORExampleDesignModule.h"

#include "QORSurfacicManipulatorNotification.h"
#include "QORSurfacicRotator.h"
#include "QORSurfacicTranslator.h"

#include "commands/QORCommand.h"
#include "interaction/QOR3DManipulator.h"
#include "knowledge/QORKnowledge.h"

// Builds a command that is father to a rotator and a translator, and offers it through exported
// functions with unmangled C names, which dlsym can find. Start hands the command out as a plain
// QORCommand pointer; Handle, Received and End cast it back. Notifications from the two
// manipulators come in through AnalyseNotification and raise the counter that Received reads. End
// must be the last call on a command.
#define QOR_EXAMPLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
class QORExampleDesignCommand : public QORCommand
{
public:
  // _Received is set before the body runs, so a notification sent while the manipulators are being
  // created already counts from zero.
  QORExampleDesignCommand(QORKnowledgeParm* angle, QORKnowledgeParm* length)
    : QORCommand(nullptr, "ExampleDesign"), _Received(0)
  {
    _Rotator = new QORSurfacicRotator("ExampleTurn", this, 1, 1, QORIUbrParm_var(static_cast<QORIUbrParm*>(angle)));
    _Rotator->SetReferenceAxis(QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1)), 0);
    _Rotator->SetOriginPosition(QORMathPoint(30, 0, 0), 1);
    // Empty handles fill the last three parameter places, so no parameter drives them; the
    // direction is given by SetReferenceDirection below, along +Y.
    const QORIUbrParm_var none;
    _Translator = new QORSurfacicTranslator("ExamplePush", this, 1, 1, 0,
                                            QORIUbrParm_var(static_cast<QORIUbrParm*>(length)), none, none, none);
    _Translator->SetOriginPosition(QORMathPoint(0, 0, 0), 0);
    _Translator->SetReferenceDirection(QORMathVector(0, 1, 0), 0, 1);
  }

  void AnalyseNotification(QORCommand*, QORNotification* notification) override
  {
    if (notification && notification->IsAKindOf("QORSurfacicManipulatorNotification")) _Received++;
  }

  QOR3DManipulator* Handle(int which) const
  {
    if (which == 0) return FirstHandle(_Rotator);
    if (which == 1) return FirstHandle(_Translator);
    return nullptr;
  }
  int Received() const { return _Received; }

  // The father ends its manipulators: delayed destruction, then its creation reference.
  void End()
  {
    // The request comes before Release because Release may drop the last reference. The cleared
    // pointer makes Handle answer null from then on and a second pass skip the block.
    if (_Rotator)
    {
      _Rotator->RequestDelayedDestruction();
      _Rotator->Release();
      _Rotator = nullptr;
    }
    if (_Translator)
    {
      _Translator->RequestDelayedDestruction();
      _Translator->Release();
      _Translator = nullptr;
    }
    // The command goes after its manipulators, as it is their father. Release may delete this
    // object, so no member may be touched after it.
    RequestDelayedDestruction();
    Release();
  }

private:
  // A manipulator's 3D manipulators are its command children in slot order; the first is its main handle.
  static QOR3DManipulator* FirstHandle(QORCommand* manipulator)
  {
    if (!manipulator) return nullptr;
    // The host's collections count from 1.
    for (int i = 1; i <= manipulator->GetChildrenCount(); ++i)
    {
      QORCommand* child = manipulator->GetChild(i);
      // A child already asked to end can still be listed, so it is passed over. The class test is
      // what makes the cast below valid.
      if (child && child->IsAKindOf("QOR3DManipulator") && !child->IsDestructionRequested())
        return static_cast<QOR3DManipulator*>(child);
    }
    return nullptr;
  }

  QORSurfacicRotator* _Rotator;
  QORSurfacicTranslator* _Translator;
  int _Received;
};
} // namespace

QOR_EXAMPLE_EXPORT int FENWORTH_ZUB2_INTERNAL_QORExampleDesignModule() { return 1; }

QOR_EXAMPLE_EXPORT int QORExampleDesign_PrototypeCount()
{
  QORSurfacicManipulatorNotification* prototypes[] = {
    QORSurfacicNotificationPrototypes::RotatorAngle(),      QORSurfacicNotificationPrototypes::RotatorInvert(),
    QORSurfacicNotificationPrototypes::RotatorAngleLabel(), QORSurfacicNotificationPrototypes::TranslatorLength(),
    QORSurfacicNotificationPrototypes::TranslatorInvert(),  QORSurfacicNotificationPrototypes::TranslatorLengthLabel(),
    QORSurfacicNotificationPrototypes::TranslatorAngle3D()};
  int count = 0;
  // The order of the array does not matter, only which entries are non-null: with two of them null
  // the result is 5.
  for (QORSurfacicManipulatorNotification* p : prototypes)
    if (p) count++;
  return count;
}

QOR_EXAMPLE_EXPORT QORCommand* QORExampleDesign_Start(QORKnowledgeParm* angle, QORKnowledgeParm* length)
{
  // Both parameters are required; if either is null, nothing is created.
  if (!angle || !length) return nullptr;
  return new QORExampleDesignCommand(angle, length);
}

QOR_EXAMPLE_EXPORT QOR3DManipulator* QORExampleDesign_Handle(QORCommand* command, int which)
{
  // The cast is not checked at run time, so the command must be one that QORExampleDesign_Start
  // returned and that has not been ended.
  return command ? static_cast<QORExampleDesignCommand*>(command)->Handle(which) : nullptr;
}

QOR_EXAMPLE_EXPORT int QORExampleDesign_Received(QORCommand* command)
{
  return command ? static_cast<QORExampleDesignCommand*>(command)->Received() : 0;
}

QOR_EXAMPLE_EXPORT void QORExampleDesign_End(QORCommand* command)
{
  if (command) static_cast<QORExampleDesignCommand*>(command)->End();
}
