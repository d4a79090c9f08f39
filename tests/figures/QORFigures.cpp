#include "QORFigures.h"

#include "QORSurfacicColor.h"
#include "QORSurfacicRotator.h"
#include "QORSurfacicTranslator.h"
#include "primitives/QORSurfacicRepBuilders.h"

#include "commands/QORCommand.h"
#include "commands/QORInteractionNotifications.h"
#include "dialogs/QORDialogs.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORMouseController.h"
#include "knowledge/QORKnowledge.h"
#include "session/QORSession.h"
#include "visu/QORPartModel.h"
#include "visu/QORReps.h"
#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
const int Width = 800;
const int Height = 600;
const unsigned char Yes = 1, No = 0;

void Idle() { QORHostIdle::ProcessDelayedDestructions(); }

// Ends a manipulator as its father does: delayed destruction, then the creation reference.
template <class T>
void Detach(T*& command)
{
  if (!command) return;
  command->RequestDelayedDestruction();
  command->Release();
  command = nullptr;
  Idle();
}

template <class T>
void ReleaseParm(T*& parm)
{
  if (parm) parm->Release();
  parm = nullptr;
}

// A host session with a father command for the manipulators and a part the viewer draws. The destructor ends
// what the figure left in the host's order: the mouse (with its menu), the manipulators, then the session.
class Scene
{
public:
  Scene() : _Session(new QORHostSession(Width, Height)), _Father(new QORCommand(nullptr, "Figures")) {}
  ~Scene()
  {
    _Mouse.reset();
    Idle();
    Viewer()->SetPartModel(nullptr);
    _Father->Release();
    Idle();
    _Session.reset();
    Idle();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  QORHostSession& Session() { return *_Session; }
  QORViewer* Viewer() const { return _Session->GetViewer(); }
  QOR3DViewpoint* Viewpoint() const { return Viewer()->GetMain3DViewpoint(); }
  QORCommand* Father() const { return _Father; }
  QORPartModel& Part() { return _Part; }
  void ShowPart() { Viewer()->SetPartModel(&_Part); }
  QORMouseController& Mouse()
  {
    if (!_Mouse) _Mouse.reset(new QORMouseController(Viewer()));
    return *_Mouse;
  }
  void EndMouse() { _Mouse.reset(); }

  void LookFrom(const QORMathPoint& eye, const QORMathPoint& target)
  {
    Viewpoint()->SetProjectionType(QOR3DViewpoint::Perspective);
    Viewpoint()->SetCamera(eye, target - eye, QORMathVector(0, 0, 1));
  }

  // One frame of the whole viewer, as the host paints it.
  long Frame(const QORFigureSink& sink)
  {
    QORRasterRender render(Viewpoint(), Width, Height);
    render.BeginFrame();
    Viewer()->Draw(render);
    render.Flush();
    return sink(render);
  }

  // The manipulator's index-th 3D manipulator: they are its command children, created in slot order for the
  // slots that have a representation (the host's collections count from 1).
  static QOR3DManipulator* HandleOf(QORCommand* manipulator, int index)
  {
    for (int i = 1; i <= manipulator->GetChildrenCount(); ++i)
    {
      QORCommand* c = manipulator->GetChild(i);
      if (!c || !c->IsAKindOf("QOR3DManipulator") || c->IsDestructionRequested()) continue;
      if (index-- == 0) return static_cast<QOR3DManipulator*>(c);
    }
    return nullptr;
  }

  // The pixel nearest to where handle was placed at which the mouse picks it, searched ring by ring outwards.
  bool PixelOf(QOR3DManipulator* handle, float& x, float& y)
  {
    if (!handle) return false;
    double sx = 0, sy = 0, depth = 0;
    if (Viewpoint()->Project(handle->GetPosition().GetOrigin(), Width, Height, sx, sy, depth) != S_OK) return false;
    const float cx = static_cast<float>(sx), cy = static_cast<float>(sy);
    if (!std::isfinite(cx) || !std::isfinite(cy)) return false;
    for (int r = 0; r <= 30; r++)
      for (int dy = -r; dy <= r; dy++)
        for (int dx = -r; dx <= r; dx++)
        {
          if (std::abs(dx) != r && std::abs(dy) != r) continue;
          const float px = cx + static_cast<float>(dx), py = cy + static_cast<float>(dy);
          if (Mouse().PickManipulator(px, py) == handle)
          {
            x = px;
            y = py;
            return true;
          }
        }
    return false;
  }

  // The drag events the 3D manipulator sends, with its position put exactly on a model point, through the host's
  // dispatch as the mouse would send them (phase 0 begins, 1 moves, 2 ends).
  static void SendAt(QOR3DManipulator* handle, const QORMathPoint& model, int phase)
  {
    handle->SetPosition(QORMathAxis(model));
    QORMouseEvent* event = new QORMouseEvent(0.f, 0.f, 0);
    QORNotification* n = nullptr;
    if (phase == 0) n = new QORBeginManipulate(event);
    else if (phase == 1) n = new QORManipulate(event);
    else n = new QOREndManipulate(event);
    event->Release();
    handle->AddRef();
    handle->SendInteraction(n);
    handle->Release();
  }

private:
  std::unique_ptr<QORHostSession> _Session;
  QORCommand* _Father;
  QORPartModel _Part;
  std::unique_ptr<QORMouseController> _Mouse;
};

// Whole manipulator pieces as the builders assemble them, over a plate, without a manipulator or a viewer frame.
long DrawPieces(bool rotator, double distance, const QORFigureSink& sink, std::string& error)
{
  Scene scene;
  QOR3DViewpoint* v = scene.Viewpoint();
  // Looking from above and in front at the middle of the piece.
  const QORMathPoint target = rotator ? QORMathPoint(0, 5, 0) : QORMathPoint(7.5, 10, 0);
  const QORMathVector back(0.5, -0.6, 0.8);
  v->SetProjectionType(QOR3DViewpoint::Perspective);
  if (v->SetCamera(target + back * distance, -back, QORMathVector(0, 0, 1)) != S_OK)
  {
    error = "the camera cannot be placed";
    return E_FAIL;
  }
  std::vector<QOR3DRep*> reps(4, nullptr);
  const QORSurfacicColor colour(241u);
  if (rotator)
  {
    const QORMathLine axis(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1));
    const QORMathPoint origin(20, 0, 0);
    const double angle = 110.0 * QORDegreeToRadian;
    BuildRotatorArrowRep(origin, axis, angle, Yes, No, colour, reps[0]);
    BuildRotatorPointRep(origin, axis, angle, 0, reps[1], 0, 0);
    BuildRotatorPointRep(origin, axis, angle, 2, reps[2], 1, 0);
    BuildRotatorTextRep("110 deg", origin, axis, angle, 1, colour, reps[3]);
  }
  else
  {
    const QORMathPoint origin(0, 0, 0);
    const QORMathVector direction(0.6, 0.8, 0);
    BuildTranslatorArrowRep(origin, direction, 25.0, Yes, Yes, No, colour, reps[0]);
    BuildTranslatorPointRep(origin, direction, 25.0, Yes, 0, reps[1], 0, 0);
    BuildTranslatorPointRep(origin, direction, 25.0, Yes, 2, reps[2], 0, 1);
    BuildTranslatorTextRep("25 mm", origin, direction, 25.0, Yes, 1, colour, reps[3]);
  }
  // A plate under the pieces, its top face in their plane; the rotator's has a boss beside the arc.
  QORPartModel& part = scene.Part();
  long rc = rotator ? part.AddBox(QORMathPoint(-32, -14, -4), QORMathPoint(34, 34, 0))
                    : part.AddBox(QORMathPoint(-12, -10, -3), QORMathPoint(30, 30, 0));
  if (rc == S_OK && rotator) rc = part.AddBox(QORMathPoint(-26, -10, 0), QORMathPoint(-16, 0, 6));
  if (rc == S_OK)
  {
    QORRasterRender render(v, Width, Height);
    render.BeginFrame();
    render.SetLayer(QORRasterRender::ModelLayer);
    part.DrawDecoration(render);
    render.SetLayer(QORRasterRender::InteractiveLayer);
    for (QOR3DRep* rep : reps)
    {
      auto* custom = static_cast<QOR3DCustomRep*>(rep);
      for (int i = 0; custom && i < custom->GetGPCount(); ++i)
      {
        QORGraphicAttributeSet set;
        custom->GetGraphicAttributeSet(i, set);
        render.SetCurrentAttribute(set);
        custom->GetGP(i)->Draw(render, v);
      }
    }
    render.Flush();
    rc = sink(render);
  }
  else
  {
    error = "the plate cannot be built";
  }
  for (QOR3DRep* rep : reps) QORRep::Destroy(rep);
  return rc;
}

enum class RotatorState { Plain, Highlighted, Locked, Negative, Menu };

// The rotator on a plate lying flat whose top edge along the world's Y is the rotation axis: the editor's model
// matrix turns the rotator's Z onto that edge, so that the arc rises from the plate's top face as the plate would
// turn up about its edge. A boss stands on the plate's far end.
long DrawRotator(RotatorState state, const QORFigureSink& sink, std::string& error)
{
  Scene scene;
  QOR3DViewpoint* viewpoint = scene.Viewpoint();
  // The view of the rotator's test scene (down the rotation axis) comes first, as when the figures were drawn
  // there; the figure's camera then replaces it, the rest of what it set stays.
  viewpoint->SetProjectionType(QOR3DViewpoint::Parallel);
  viewpoint->SetCamera(QORMathPoint(0, 0, 200), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0));
  viewpoint->SetParallelHalfHeight(50.0);
  viewpoint->SetTarget(QORMathPoint(0, 0, 0));
  if (scene.Part().AddBox(QORMathPoint(0, -16, -3), QORMathPoint(34, 16, 0)) != S_OK ||
      scene.Part().AddBox(QORMathPoint(24, -4, 0), QORMathPoint(30, 4, 5)) != S_OK)
  {
    error = "the plate cannot be built";
    return E_FAIL;
  }
  scene.ShowPart();

  const double angle = state == RotatorState::Negative ? -45.0 : 60.0;
  // From the front, above the plate and to the side of its edge, centred on the arc.
  const QORMathPoint target(10, 0, angle < 0 ? -4 : 7);
  scene.LookFrom(target + QORMathVector(14, -42, 24), target);
  scene.Session().GetEditor().SetModelMatrix(
    QORMathTransformation(90.0 * QORDegreeToRadian, QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(1, 0, 0))));

  QORKnowledgeParm* parm = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, angle);
  QORSurfacicRotator* rotator =
    new QORSurfacicRotator("Rotator", scene.Father(), 1, 1, QORIUbrParm_var(static_cast<QORIUbrParm*>(parm)));
  rotator->SetReferenceAxis(QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1)), 0);
  rotator->SetOriginPosition(QORMathPoint(20, 0, 0), 1);
  rotator->SetLabel("Angle", 1, 1);
  if (state == RotatorState::Locked) rotator->SetLockMode(QORSurfacicRotator::AngleManip, 1);

  long rc = S_OK;
  if (state == RotatorState::Highlighted || state == RotatorState::Menu)
  {
    float x = 0, y = 0;
    if (!scene.PixelOf(Scene::HandleOf(rotator, 0), x, y))
    {
      error = "the rotator's angle handle cannot be reached with the mouse";
      rc = E_FAIL;
    }
    else
    {
      scene.Mouse().MoveTo(x, y);
      if (state == RotatorState::Menu)
      {
        scene.Mouse().RightClick(x, y);
        if (!scene.Mouse().GetOpenMenu())
        {
          error = "the angle handle's context menu does not open";
          rc = E_FAIL;
        }
      }
    }
  }
  if (rc == S_OK) rc = scene.Frame(sink);
  scene.EndMouse();
  Detach(rotator);
  ReleaseParm(parm);
  return rc;
}

enum class TranslatorState { Plain, DirectionDrag, Locked, Negative };

// The translator on a plate whose top face holds its origin, with a boss standing behind it.
long DrawTranslator(TranslatorState state, const QORFigureSink& sink, std::string& error)
{
  Scene scene;
  QOR3DViewpoint* viewpoint = scene.Viewpoint();
  // The view of the translator's test scene (down -Z) comes first, as when the figures were drawn there;
  // the figure's camera then replaces it, the rest of what it set stays.
  viewpoint->SetProjectionType(QOR3DViewpoint::Parallel);
  viewpoint->SetCamera(QORMathPoint(0, 0, 100), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0));
  viewpoint->SetParallelHalfHeight(20.0);
  scene.Viewer()->GetSupport().SetSize(Width, Height);
  if (scene.Part().AddBox(QORMathPoint(-10, -4, -1.5), QORMathPoint(16, 8, 0)) != S_OK ||
      scene.Part().AddBox(QORMathPoint(-8, 4, 0), QORMathPoint(-4, 7, 3)) != S_OK)
  {
    error = "the plate cannot be built";
    return E_FAIL;
  }
  scene.ShowPart();

  // A three-quarter view, so that the coordinate box reads as a box.
  const QORMathPoint target = state == TranslatorState::DirectionDrag
                                ? QORMathPoint(4, 2, 2)
                                : QORMathPoint(state == TranslatorState::Negative ? -4.0 : 5.0, 0.0, 0.0);
  scene.LookFrom(target + QORMathVector(3.0, -16.0, 8.0), target);
  scene.Session().GetEditor().SetModelMatrix(QORMathTransformation());

  QORKnowledgeParm* length =
    new QORKnowledgeParm("Length", QORKnowledgeParm::Length, state == TranslatorState::Negative ? -8.0 : 10.0);
  QORKnowledgeParm* x = new QORKnowledgeParm("X", QORKnowledgeParm::Real, 1.0);
  QORKnowledgeParm* y = new QORKnowledgeParm("Y", QORKnowledgeParm::Real, 0.0);
  QORKnowledgeParm* z = new QORKnowledgeParm("Z", QORKnowledgeParm::Real, 0.0);
  QORSurfacicTranslator* translator =
    new QORSurfacicTranslator("Translator", scene.Father(), 1, 1, 1, QORIUbrParm_var(length), QORIUbrParm_var(x),
                              QORIUbrParm_var(y), QORIUbrParm_var(z));
  translator->SetLabel("Length", 1, 1);
  if (state == TranslatorState::Locked)
  {
    translator->SetLockMode(QORSurfacicTranslator::LengthManip, 1);
    translator->SetLockMode(QORSurfacicTranslator::InvertManip, 1);
    translator->SetLockMode(QORSurfacicTranslator::Angle3DManip, 1);
  }

  long rc = S_OK;
  // The direction handle is the fourth: length, invert, label, direction.
  QOR3DManipulator* direction = state == TranslatorState::DirectionDrag ? Scene::HandleOf(translator, 3) : nullptr;
  const QORMathPoint dragTo(6.0, 4.0, 5.0);
  if (direction)
  {
    // The coordinate box shows while the direction is dragged.
    Scene::SendAt(direction, direction->GetPosition().GetOrigin(), 0);
    Scene::SendAt(direction, dragTo, 1);
  }
  else if (state == TranslatorState::DirectionDrag)
  {
    error = "the translator has no direction handle";
    rc = E_FAIL;
  }
  if (rc == S_OK) rc = scene.Frame(sink);
  if (direction) Scene::SendAt(direction, dragTo, 2);
  Detach(translator);
  for (QORKnowledgeParm** p : {&length, &x, &y, &z}) ReleaseParm(*p);
  return rc;
}

struct Entry
{
  QORFigure Figure;
  std::function<long(const QORFigureSink&, std::string&)> Draw;
};

const std::vector<Entry>& Entries()
{
  using S = const QORFigureSink&;
  using E = std::string&;
  static const std::vector<Entry> entries = {
    {{"primitives-rotator-near", Yes, No}, [](S s, E e) { return DrawPieces(true, 55.0, s, e); }},
    {{"primitives-rotator-far", Yes, No}, [](S s, E e) { return DrawPieces(true, 110.0, s, e); }},
    {{"primitives-translator-near", Yes, No}, [](S s, E e) { return DrawPieces(false, 40.0, s, e); }},
    {{"primitives-translator-far", Yes, No}, [](S s, E e) { return DrawPieces(false, 80.0, s, e); }},
    {{"rotator-plain", Yes, Yes}, [](S s, E e) { return DrawRotator(RotatorState::Plain, s, e); }},
    {{"rotator-highlighted", Yes, No}, [](S s, E e) { return DrawRotator(RotatorState::Highlighted, s, e); }},
    {{"rotator-locked", Yes, No}, [](S s, E e) { return DrawRotator(RotatorState::Locked, s, e); }},
    {{"rotator-negative", Yes, No}, [](S s, E e) { return DrawRotator(RotatorState::Negative, s, e); }},
    {{"rotator-menu", No, Yes}, [](S s, E e) { return DrawRotator(RotatorState::Menu, s, e); }},
    {{"translator-plain", Yes, Yes}, [](S s, E e) { return DrawTranslator(TranslatorState::Plain, s, e); }},
    {{"translator-direction-drag", Yes, Yes},
     [](S s, E e) { return DrawTranslator(TranslatorState::DirectionDrag, s, e); }},
    {{"translator-locked", Yes, No}, [](S s, E e) { return DrawTranslator(TranslatorState::Locked, s, e); }},
    {{"translator-negative", Yes, No}, [](S s, E e) { return DrawTranslator(TranslatorState::Negative, s, e); }},
  };
  return entries;
}
} // namespace

const std::vector<QORFigure>& QORGetFigures()
{
  static const std::vector<QORFigure> figures = [] {
    std::vector<QORFigure> out;
    for (const Entry& e : Entries()) out.push_back(e.Figure);
    return out;
  }();
  return figures;
}

long QORDrawFigure(const std::string& name, const QORFigureSink& sink, std::string& error)
{
  // Menu texts and icon frames come from the source tree unless the environment says otherwise.
  if (!std::getenv("QOR_RESOURCES")) QORResources::SetFolder(QOR_RESOURCE_DIR);
  for (const Entry& e : Entries())
    if (e.Figure.Name == name) return e.Draw(sink, error);
  error = "no figure named " + name;
  return E_FAIL;
}
