#ifndef QORDrawnPixel_h
#define QORDrawnPixel_h

// Where a representation was drawn on screen, read back from a recording render: tests hold a 3D manipulator's
// position against what the user sees.

#include "math/QORMath.h"
#include "visu/QORRecordingRender.h"
#include "visu/QORViewpoint.h"

// Where the first call of kind that drew rep lies on screen, through the model matrix it was drawn with; false
// when rep drew no such call or it lies behind the eye.
inline bool QORDrawnPixel(const QORRecordingRender& render, QOR3DRep* rep, QORRecordedCall::Kind kind,
                          QOR3DViewpoint* viewpoint, int width, int height, double& x, double& y)
{
  for (const QORRecordedCall& call : render.GetCalls())
  {
    if (call.Rep != rep || call.CallKind != kind || call.Points.size() < 3) continue;
    const QORMathPoint drawn = call.Matrix.Apply(QORMathPoint(call.Points[0], call.Points[1], call.Points[2]));
    double depth = 0;
    return viewpoint->Project(drawn, width, height, x, y, depth) == S_OK;
  }
  return false;
}

#endif
