#ifndef QORSurfacicManipSupport_h
#define QORSurfacicManipSupport_h

// Pieces the rotator and the translator share: the highlight-animation frames they load and release, the
// highlight animation they start and stop, and the opening of a parameter's own editing.

#include "knowledge/QORKnowledge.h"

class QORPixelImage;
class QORVizViewer;
class QORVisuAnimationWeakRef;

namespace QORSurfacicManipSupport
{
// Loads baseName1.png .. baseName<count>.png into a new array of count entries (null where an image is not
// found). The caller owns the array and its images and frees them with ReleaseFrames.
QORPixelImage** LoadFrames(const char* baseName, int count);
// Releases every image of frames, frees the array and sets it to null.
void ReleaseFrames(QORPixelImage**& frames, int count);

// Ends the animation behind animation if it still lives, releases the weak reference and sets it to null.
void StopAnimation(QORVisuAnimationWeakRef*& animation);
// Stops the current animation, then starts a new highlight animation of frames on viz; animation receives its
// weak reference (null when viz is null).
void StartAnimation(QORVizViewer* viz, QORPixelImage** frames, int count, QORVisuAnimationWeakRef*& animation);

// Opens the parameter's own editing through its edit view, if it offers one; the result is ignored.
void OpenParameterEdit(const QORIUbrParm_var& parm);
}

#endif
