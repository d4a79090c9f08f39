// libFuzzer harness: a host abusing the public calls of a rotator and a translator. The input is read as a
// sequence of operations, each a code byte and its arguments: the setters with any double (NaN, infinities,
// huge, tiny), locks and inverts with any value, the mouse moved, pressed, released and right-clicked at any pixel,
// menu items chosen, the animation clock moved, frames drawn, the parameters changed and locked, the manipulators
// destroyed at any point (inside the father's notification too), and parts of the session removed.
//
// At the end the host tears down in the documented order whatever is left. Faults are the sanitizers' to report;
// the harness itself checks one thing: no frame it draws holds a non-finite coordinate.
//
// QOR_FUZZ_SKIP lists operations to leave out while a fault they reach is being mended (comma-separated):
//   session   removing parts of the session or the whole session while manipulators live
//   locktype  lock targets outside the rotator's enumeration
//   huge      doubles beyond +-1e9 (they are replaced by 1e9); huge30: beyond +-1e30, replaced by 1e30
// QOR_FUZZ_TRACE=1 prints each operation to the standard error.

#include "QORSurfacicRotator.h"
#include "QORSurfacicTranslator.h"

#include "animation/QORAnimation.h"
#include "commands/QORCommand.h"
#include "dialogs/QORDialogs.h"
#include "interaction/QORMouseController.h"
#include "knowledge/QORKnowledge.h"
#include "session/QORSession.h"
#include "visu/QORRecordingRender.h"
#include "visu/QORViewer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// Whether what is one of the comma-separated names of QOR_FUZZ_SKIP (a whole name: "huge" is not "huge30").
bool Skip(const char* what)
{
  const char* list = std::getenv("QOR_FUZZ_SKIP");
  if (!list) return false;
  const std::string names = std::string(",") + list + ",";
  return names.find(std::string(",") + what + ",") != std::string::npos;
}

class World;

// The father: takes the notifications and, when armed, ends the sender inside its own notification.
class FuzzFather : public QORCommand
{
public:
  explicit FuzzFather(World* world) : QORCommand(nullptr, "FuzzFather"), _World(world), DestroyOnNext(0) {}
  void AnalyseNotification(QORCommand* sender, QORNotification* notification) override;
  World* _World;
  int DestroyOnNext; // 0 none, 1 the rotator, 2 the translator
};

class World
{
public:
  explicit World(FuzzedDataProvider& in) : In(in)
  {
    Session = new QORHostSession(400, 300);
    Mouse = new QORMouseController(Session->GetViewer());
    Father = new FuzzFather(this);
    const char* names[5] = {"Angle", "Length", "X", "Y", "Z"};
    const QORKnowledgeParm::Kind kinds[5] = {QORKnowledgeParm::Angle, QORKnowledgeParm::Length, QORKnowledgeParm::Real,
                                             QORKnowledgeParm::Real, QORKnowledgeParm::Real};
    const double values[5] = {30.0, 40.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < 5; ++i) Parms[i] = new QORKnowledgeParm(names[i], kinds[i], values[i]);
  }

  ~World()
  {
    // The documented order: the mouse first (a drag under way ends while its manipulator lives), then the
    // manipulators, the father, the parameters and the session.
    delete Mouse;
    Mouse = nullptr;
    Idle();
    DestroyRotator();
    DestroyTranslator();
    Idle();
    Father->Release();
    Idle();
    for (QORKnowledgeParm*& p : Parms)
    {
      p->Release();
      p = nullptr;
    }
    delete Session;
    Session = nullptr;
    Idle();
  }

  static void Idle() { QORHostIdle::ProcessDelayedDestructions(); }

  double Double()
  {
    double v;
    switch (In.ConsumeIntegralInRange<int>(0, 11))
    {
    case 0:
      v = std::numeric_limits<double>::quiet_NaN();
      break;
    case 1:
      v = std::numeric_limits<double>::infinity();
      break;
    case 2:
      v = -std::numeric_limits<double>::infinity();
      break;
    case 3:
      v = 0.0;
      break;
    case 4:
      v = -0.0;
      break;
    case 5:
      v = std::numeric_limits<double>::max();
      break;
    case 6:
      v = std::numeric_limits<double>::denorm_min();
      break;
    case 7:
      v = In.ConsumeFloatingPoint<double>();
      break;
    default:
      v = In.ConsumeFloatingPointInRange<double>(-400.0, 400.0);
      break;
    }
    static const double limit = Skip("huge30") ? 1e30 : Skip("huge") ? 1e9 : 0.0;
    if (limit > 0.0 && std::fabs(v) > limit) v = std::copysign(limit, v);
    return v;
  }
  QORMathPoint Point()
  {
    double x = Double(), y = Double(), z = Double();
    return QORMathPoint(x, y, z);
  }
  QORMathVector Vector()
  {
    double x = Double(), y = Double(), z = Double();
    return QORMathVector(x, y, z);
  }
  unsigned char Byte() { return In.ConsumeIntegral<unsigned char>(); }
  // A pixel: mostly on the window, on a grid fine enough to reach every handle, sometimes anything at all.
  float Pixel(float extent)
  {
    if (In.ConsumeIntegralInRange<int>(0, 15) == 0) return static_cast<float>(Double());
    return extent * In.ConsumeIntegral<std::uint16_t>() / 65535.f;
  }

  void MakeRotator()
  {
    if (Rotator) return;
    const unsigned char flags = Byte();
    QORKnowledgeParm* angle = (flags & 4) ? nullptr : Parms[0];
    Rotator = new QORSurfacicRotator("Rotator", Father, flags & 1, (flags >> 1) & 1,
                                     angle ? QORIUbrParm_var(static_cast<QORIUbrParm*>(angle)) : QORIUbrParm_var());
  }
  void MakeTranslator()
  {
    if (Translator) return;
    const unsigned char flags = Byte();
    QORIUbrParm_var handles[4];
    for (int i = 0; i < 4; ++i)
      if (!(flags & (8 << i))) handles[i] = QORIUbrParm_var(static_cast<QORIUbrParm*>(Parms[1 + i]));
    Translator = new QORSurfacicTranslator("Translator", Father, flags & 1, (flags >> 1) & 1, (flags >> 2) & 1,
                                           handles[0], handles[1], handles[2], handles[3]);
  }
  void DestroyRotator()
  {
    if (!Rotator) return;
    QORSurfacicRotator* r = Rotator;
    Rotator = nullptr;
    r->RequestDelayedDestruction();
    r->Release();
  }
  void DestroyTranslator()
  {
    if (!Translator) return;
    QORSurfacicTranslator* t = Translator;
    Translator = nullptr;
    t->RequestDelayedDestruction();
    t->Release();
  }
  QORSurfacicManipulator* Either() { return (Byte() & 1) ? static_cast<QORSurfacicManipulator*>(Rotator) : Translator; }

  void Step()
  {
    const int code = In.ConsumeIntegralInRange<int>(0, 31);
    // QOR_FUZZ_TRACE=1 prints the operations, to tell what a crashing input did.
    static const bool trace = std::getenv("QOR_FUZZ_TRACE") != nullptr;
    if (trace) std::fprintf(stderr, "op %d%s%s\n", code, Rotator ? " R" : "", Translator ? " T" : "");
    switch (code)
    {
    case 0:
      MakeRotator();
      break;
    case 1:
      MakeTranslator();
      break;
    case 2:
      if (Rotator)
      {
        const double a = Double();
        if (trace) std::fprintf(stderr, "  SetAngle %.17g\n", a);
        Rotator->SetAngle(a, Byte() & 1, Byte() & 1);
      }
      break;
    case 3:
      if (Rotator) Rotator->SetOriginPosition(Point(), Byte() & 1);
      break;
    case 4:
      if (Rotator)
      {
        const QORMathPoint o = Point();
        Rotator->SetReferenceAxis(QORMathLine(o, Vector()), Byte() & 1);
      }
      break;
    case 5:
      if (Rotator)
      {
        const unsigned char m = Byte();
        Rotator->SetInvertAxisMode(m);
      }
      break;
    case 6:
      if (Rotator)
      {
        const std::string label = In.ConsumeRandomLengthString(40);
        Rotator->SetLabel(label.c_str(), Byte() & 1, Byte() & 1);
      }
      break;
    case 7:
      if (Rotator)
      {
        int type = In.ConsumeIntegralInRange<int>(-2, 5);
        if (Skip("locktype")) type = 1 + (type & 1);
        const unsigned char locked = Byte();
        Rotator->SetLockMode(static_cast<QORSurfacicRotator::QORSurfacicManipType>(type), locked);
      }
      break;
    case 8:
      if (Translator)
      {
        const double l = Double();
        if (trace) std::fprintf(stderr, "  SetLength %.17g\n", l);
        Translator->SetLength(l, Byte() & 1, Byte() & 1);
      }
      break;
    case 9:
      if (Translator) Translator->SetOriginPosition(Point(), Byte() & 1);
      break;
    case 10:
      if (Translator)
      {
        const QORMathVector d = Vector();
        Translator->SetReferenceDirection(d, Byte() & 1, Byte() & 1);
      }
      break;
    case 11:
      if (Translator)
      {
        const unsigned char m = Byte();
        Translator->SetInvertDirectionMode(m);
      }
      break;
    case 12:
      if (Translator)
      {
        const std::string label = In.ConsumeRandomLengthString(40);
        Translator->SetLabel(label.c_str(), Byte() & 1, Byte() & 1);
      }
      break;
    case 13:
      if (Translator)
      {
        // The translator's enumeration is an int: any value is defined, and must be ignored when unknown.
        const int type = In.ConsumeIntegralInRange<int>(-2, 5);
        const unsigned char locked = Byte();
        Translator->SetLockMode(static_cast<QORSurfacicTranslator::QORSurfacicManipType>(type), locked);
      }
      break;
    case 14:
      if (QORSurfacicManipulator* m = Either())
      {
        switch (Byte() % 4)
        {
        case 0:
          m->SetShowMode(Byte());
          break;
        case 1:
          m->SetPickMode(Byte());
          break;
        case 2:
          m->SetScaleValue(Double());
          break;
        default:
        {
          QORSurfacicColor color(0u);
          m->GetColor(color);
          if (Byte() & 1) m->SetColor(QORSurfacicColor(In.ConsumeIntegral<unsigned int>()));
          else m->SetColor(QORSurfacicColor(Byte(), Byte(), Byte(), Byte()));
        }
        }
      }
      break;
    case 15:
      if (Mouse)
      {
        const float x = Pixel(400), y = Pixel(300);
        Mouse->MoveTo(x, y, Byte() & 3);
      }
      break;
    case 16:
      if (Mouse)
      {
        const float x = Pixel(400), y = Pixel(300);
        Mouse->Press(x, y, Byte() & 3);
      }
      break;
    case 17:
      if (Mouse)
      {
        const float x = Pixel(400), y = Pixel(300);
        Mouse->Release(x, y, Byte() & 3);
      }
      break;
    case 18:
      if (Mouse)
      {
        const float x = Pixel(400), y = Pixel(300);
        Mouse->RightClick(x, y, Byte() & 3);
      }
      break;
    case 19:
      if (Mouse)
      {
        const float x = Pixel(400), y = Pixel(300);
        Mouse->DoubleClick(x, y, Byte() & 3);
      }
      break;
    case 20:
      if (Mouse) Mouse->Cancel();
      break;
    case 21:
      if (Mouse && Mouse->GetOpenMenu())
      {
        QORDlgContextualMenu* menu = Mouse->GetOpenMenu();
        const int pick = Byte();
        if (pick < 200 && menu->GetChildCount() > 0)
        {
          QORDialog* item = menu->GetChildFromChildNumber(pick % menu->GetChildCount());
          if (item) Mouse->ChooseMenuItem(item->GetName().CastToCharPtr());
        }
        else if (pick < 240)
        {
          const float x = Pixel(400), y = Pixel(300);
          Mouse->ChooseMenuItemAt(x, y);
        }
        else Mouse->CloseMenu();
      }
      break;
    case 22:
      Clock += In.ConsumeBool() ? Double() : In.ConsumeFloatingPointInRange<double>(0.0, 2.0);
      if (Session && Session->GetViewer() && Session->GetViewer()->GetVizViewer())
        Session->GetViewer()->GetVizViewer()->WakeAnimations(Clock);
      break;
    case 23:
      if (Session && Session->GetViewer())
      {
        QORViewer* viewer = Session->GetViewer();
        QORRecordingRender render(viewer->GetMain3DViewpoint(), 400, 300);
        viewer->Draw(render);
        // Nothing non-finite may reach the screen, whatever the calls before.
        for (const QORRecordedCall& call : render.GetCalls())
          for (const std::vector<float>* values : {&call.Points, &call.Normals})
            for (float v : *values)
              if (!std::isfinite(v))
              {
                std::fprintf(stderr, "a non-finite coordinate was drawn (call kind %d%s)\n",
                             static_cast<int>(call.CallKind), Mouse && Mouse->GetDragged() ? ", during a drag" : "");
                std::fprintf(stderr, "  drawn by %s\n",
                             call.Rep ? "a representation of the interactive set" : "a decoration (part, ruler, menu)");
                std::abort();
              }
      }
      break;
    case 24:
    {
      QORKnowledgeParm* p = Parms[In.ConsumeIntegralInRange<int>(0, 4)];
      switch (Byte() % 5)
      {
      case 0:
        p->Valuate(Double());
        break;
      case 1:
        p->SetLocked(Byte() & 1);
        break;
      case 2:
        p->SetContextLock(In.ConsumeIntegralInRange<int>(-1, 1));
        break;
      case 3:
        p->SetStep(Double());
        break;
      default:
      {
        const double lo = Double();
        p->SetRange(lo, Double());
      }
      }
      break;
    }
    case 25:
      DestroyRotator();
      break;
    case 26:
      DestroyTranslator();
      break;
    case 27:
      Idle();
      break;
    case 28:
      Father->DestroyOnNext = 1 + (Byte() & 1);
      break;
    case 29:
      if (Session && !Skip("session"))
      {
        switch (Byte() % 6)
        {
        case 0:
          Session->RemoveCurrentLayout();
          break;
        case 1:
          Session->RemoveCurrentWindow();
          break;
        case 2:
          Session->RemoveWindowViewer();
          break;
        case 3:
          Session->RemoveCurrentViewer();
          break;
        case 4:
          Session->RemoveCurrentEditor();
          break;
        default:
          Session->RemoveVizViewer();
          break;
        }
      }
      break;
    case 30:
      // The whole session goes while the manipulators live (the mouse with it, as it works in its viewer).
      if (Session && !Skip("session"))
      {
        delete Mouse;
        Mouse = nullptr;
        delete Session;
        Session = nullptr;
      }
      break;
    default:
      // Reaching a handle takes a move onto it: a press where the last move went, and a drag from there.
      if (Mouse)
      {
        const float x = Mouse->GetMouseX(), y = Mouse->GetMouseY();
        Mouse->Press(x, y, 0);
        Mouse->MoveTo(x + In.ConsumeIntegralInRange<int>(-60, 60), y + In.ConsumeIntegralInRange<int>(-60, 60), 0);
      }
      break;
    }
  }

  FuzzedDataProvider& In;
  QORHostSession* Session = nullptr;
  QORMouseController* Mouse = nullptr;
  FuzzFather* Father = nullptr;
  QORKnowledgeParm* Parms[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  QORSurfacicRotator* Rotator = nullptr;
  QORSurfacicTranslator* Translator = nullptr;
  double Clock = 0.0;
};

void FuzzFather::AnalyseNotification(QORCommand* sender, QORNotification*)
{
  if (!DestroyOnNext || !sender) return;
  if (DestroyOnNext == 1 && sender == _World->Rotator) _World->DestroyRotator();
  else if (DestroyOnNext == 2 && sender == _World->Translator) _World->DestroyTranslator();
  else return;
  DestroyOnNext = 0;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  if (!std::getenv("QOR_RESOURCES")) QORResources::SetFolder(QOR_RESOURCE_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  FuzzedDataProvider in(data, size);
  {
    World world(in);
    for (int steps = 0; steps < 400 && in.remaining_bytes() > 0; ++steps) world.Step();
  }
  return 0;
}
