#include "framework/QORSurfacicManipSupport.h"

#include "framework/QORSurfacicManipAnimation.h"
#include "animation/QORAnimation.h"
#include "visu/QORViewer.h"

#include <string>

namespace QORSurfacicManipSupport
{
QORPixelImage** LoadFrames(const char* baseName, int count)
{
  if (!baseName || count <= 0) return nullptr;
  QORPixelImage** frames = new QORPixelImage*[static_cast<size_t>(count)]();
  for (int i = 0; i < count; i++)
  {
    std::string name = std::string(baseName) + std::to_string(i + 1) + ".png";
    QORString path = QORGetImagePathName(QORString(name.c_str()));
    // A missing picture leaves its frame empty: the highlight then shows nothing during that frame.
    if (path != "") frames[i] = QORPixelImage::CreateFromFile(path, 1, 0);
  }
  return frames;
}

void ReleaseFrames(QORPixelImage**& frames, int count)
{
  if (!frames) return;
  for (int i = 0; i < count; i++)
    if (frames[i]) frames[i]->Release();
  delete[] frames;
  frames = nullptr;
}

void StopAnimation(QORVisuAnimationWeakRef*& animation)
{
  if (!animation) return;
  QORVisuAnimationWeakRef* ref = animation;
  animation = nullptr;
  if (QORVisuAnimation* running = ref->GetAnimation()) running->End();
  ref->Release();
}

void StartAnimation(QORVizViewer* viz, QORPixelImage** frames, int count, QORVisuAnimationWeakRef*& animation)
{
  StopAnimation(animation);
  if (!viz) return;
  QORSurfacicManipAnimation* created = new QORSurfacicManipAnimation(viz, count);
  created->SetFrames(frames);
  QORVisuAnimationWeakRef* ref = created->GetWeakRef();
  if (!ref)
  {
    delete created;
    return;
  }
  if (viz->AddAnimation(ref) != S_OK)
  {
    // Nobody took the animation over.
    ref->Release();
    delete created;
    return;
  }
  animation = ref;
}

void OpenParameterEdit(const QORIUbrParm_var& parm)
{
  if (!parm) return;
  QORIEdit_var edit(parm);
  if (!edit) return;
  QORPathElement* path = new QORPathElement(nullptr);
  path->AddFatherElement(parm.Get(), nullptr);
  edit->Activate(path);
  path->Release();
}
}
