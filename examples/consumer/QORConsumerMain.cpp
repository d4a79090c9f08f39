// A host program on the installed package: a design command creates a rotator on a knowledge parameter, the
// reference host's mouse controller drags its angle handle a quarter turn, and the program prints the angle the
// parameter ends at and what its command was told.

#include "QORSurfacicManipulatorNotification.h"
#include "QORSurfacicRotator.h"

#include "commands/QORCommand.h"
#include "interaction/QOR3DManipulator.h"
#include "interaction/QORMouseController.h"
#include "knowledge/QORKnowledge.h"
#include "session/QORSession.h"
#include "visu/QORViewer.h"
#include "visu/QORViewpoint.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
const int Width = 800;
const int Height = 600;

// The design command: father of the rotator, counting what it is told.
class QORConsumerCommand : public QORCommand
{
public:
  QORConsumerCommand() : QORCommand(nullptr, "ConsumerCommand") {}
  void AnalyseNotification(QORCommand*, QORNotification* notification) override
  {
    if (notification && notification->IsAKindOf("QORSurfacicManipulatorNotification")) Received++;
  }
  int Received = 0;
};

bool ScreenOf(QORViewer* viewer, const QORMathPoint& p, float& x, float& y)
{
  double sx = 0, sy = 0, depth = 0;
  if (viewer->GetMain3DViewpoint()->Project(p, Width, Height, sx, sy, depth) != S_OK) return false;
  x = static_cast<float>(sx);
  y = static_cast<float>(sy);
  return true;
}

// The pixel (x, y) turned by degrees about the screen point (cx, cy), counterclockwise as the model sees it
// (screen y grows downwards).
void TurnOnScreen(float cx, float cy, float x, float y, double degrees, float& tx, float& ty)
{
  const double a = degrees * 3.14159265358979323846 / 180.0;
  const double dx = x - cx, dy = -(y - cy);
  tx = static_cast<float>(cx + dx * std::cos(a) - dy * std::sin(a));
  ty = static_cast<float>(cy - (dx * std::sin(a) + dy * std::cos(a)));
}

// The rotator's angle handle is its first 3D manipulator (its command children come in slot order; the host
// counts from 1). The pixel nearest to where it is drawn at which the mouse picks it.
bool HandlePixel(QORSurfacicRotator* rotator, QORViewer* viewer, QORMouseController& mouse, const QORMathPoint& at,
                 float& x, float& y)
{
  QOR3DManipulator* handle = nullptr;
  for (int i = 1; i <= rotator->GetChildrenCount() && !handle; ++i)
    if (rotator->GetChild(i) && rotator->GetChild(i)->IsAKindOf("QOR3DManipulator"))
      handle = static_cast<QOR3DManipulator*>(rotator->GetChild(i));
  float cx = 0, cy = 0;
  if (!handle || !ScreenOf(viewer, at, cx, cy)) return false;
  for (int r = 0; r <= 30; r++)
    for (int dy = -r; dy <= r; dy++)
      for (int dx = -r; dx <= r; dx++)
        if ((std::abs(dx) == r || std::abs(dy) == r) &&
            mouse.PickManipulator(cx + static_cast<float>(dx), cy + static_cast<float>(dy)) == handle)
        {
          x = cx + static_cast<float>(dx);
          y = cy + static_cast<float>(dy);
          return true;
        }
  return false;
}
} // namespace

int main()
{
  int status = 0;
  {
    QORHostSession session(Width, Height);
    QORViewer* viewer = session.GetViewer();
    QOR3DViewpoint* viewpoint = viewer->GetMain3DViewpoint();
    viewpoint->SetProjectionType(QOR3DViewpoint::Parallel);
    viewpoint->SetCamera(QORMathPoint(0, 0, 200), QORMathVector(0, 0, -1), QORMathVector(0, 1, 0));
    viewpoint->SetParallelHalfHeight(50.0);
    viewpoint->SetTarget(QORMathPoint(0, 0, 0));

    QORConsumerCommand* command = new QORConsumerCommand();
    QORKnowledgeParm* angle = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, 0.0);
    angle->SetStep(1.0);
    QORSurfacicRotator* rotator =
      new QORSurfacicRotator("Turn", command, 1, 1, QORIUbrParm_var(static_cast<QORIUbrParm*>(angle)));
    rotator->SetReferenceAxis(QORMathLine(QORMathPoint(0, 0, 0), QORMathVector(0, 0, 1)), 0);
    rotator->SetOriginPosition(QORMathPoint(30, 0, 0), 1);
    {
      QORMouseController mouse(viewer);
      float x = 0, y = 0, cx = 0, cy = 0;
      if (!HandlePixel(rotator, viewer, mouse, QORMathPoint(30, 0, 0), x, y) ||
          !ScreenOf(viewer, QORMathPoint(0, 0, 0), cx, cy))
      {
        std::fprintf(stderr, "qor_consumer: the rotator's angle handle is not on screen\n");
        status = 1;
      }
      else
      {
        // A quarter turn about the axis, in three moves.
        mouse.MoveTo(x, y);
        mouse.Press(x, y);
        float tx = x, ty = y;
        for (int step = 1; step <= 3; step++)
        {
          TurnOnScreen(cx, cy, x, y, 30.0 * step, tx, ty);
          mouse.MoveTo(tx, ty);
        }
        mouse.Release(tx, ty);
      }
    }
    std::printf("angle: %.0f\n", angle->ValueAsDouble());
    std::printf("notifications received: %d\n", command->Received);
    if (command->Received == 0) status = 1;

    rotator->RequestDelayedDestruction();
    rotator->Release();
    command->RequestDelayedDestruction();
    command->Release();
    QORHostIdle::ProcessDelayedDestructions();
    viewer->GetVizViewer()->AdvanceClock(0.0);
    angle->Release();
  }
  QORHostIdle::ProcessDelayedDestructions();
  return status;
}
