#ifndef QORFigures_h
#define QORFigures_h

// The pictures of the manipulators that docs/figures shows and the key frames that the image test compares with
// tests/reference, drawn by one code path. Each figure sets up a host session of its own, draws one frame with
// the raster render and hands the finished frame to the caller while the session is still alive, then ends the
// session: figures do not depend on the order they are drawn in.

#include "visu/QORRasterRender.h"

#include <functional>
#include <string>
#include <vector>

struct QORFigure
{
  std::string Name;         // the picture is <Name>.png
  unsigned char Documented; // one of the pictures of docs/figures
  unsigned char KeyFrame;   // compared with tests/reference/<Name>.png by the image test
};

// Every figure, in the order the tool draws them.
const std::vector<QORFigure>& QORGetFigures();

// Receives the finished (flushed) frame of a figure; what it answers is what QORDrawFigure answers.
using QORFigureSink = std::function<long(QORRasterRender& frame)>;

// Draws the figure called name and hands its frame to sink. E_FAIL with error set when the name is unknown or
// the scene cannot be set up as the figure needs (a handle that the mouse cannot reach, a menu that does not open).
// The resources are the source tree's unless QOR_RESOURCES names others.
long QORDrawFigure(const std::string& name, const QORFigureSink& sink, std::string& error);

#endif
