// Draws the pictures of the manipulators into a folder: by default those of docs/figures, with --key-frames the
// reference frames of the image test (tests/reference), or the figures named.
//
//   qor_figures --out DIR [--key-frames] [NAME...]
//   qor_figures --list
//
// Exit status: 0 when every picture was written, 1 when one could not be drawn or written, 2 on a bad command line.

#include "QORFigures.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace
{
int Usage()
{
  std::cerr << "usage: qor_figures --out DIR [--key-frames] [NAME...]\n"
               "       qor_figures --list\n";
  return 2;
}
} // namespace

int main(int argc, char** argv)
{
  std::string out;
  bool keyFrames = false, list = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i)
  {
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
    else if (!std::strcmp(argv[i], "--key-frames")) keyFrames = true;
    else if (!std::strcmp(argv[i], "--list")) list = true;
    else if (argv[i][0] == '-') return Usage();
    else names.push_back(argv[i]);
  }
  if (list)
  {
    for (const QORFigure& f : QORGetFigures())
      std::cout << f.Name << (f.Documented ? " docs" : "") << (f.KeyFrame ? " key-frame" : "") << "\n";
    return 0;
  }
  if (out.empty()) return Usage();
  if (names.empty())
    for (const QORFigure& f : QORGetFigures())
      if (keyFrames ? f.KeyFrame : f.Documented) names.push_back(f.Name);

  int status = 0;
  for (const std::string& name : names)
  {
    const std::string path = out + "/" + name + ".png";
    std::string error;
    auto write = [&](QORRasterRender& frame) -> long {
      if (frame.WritePNG(path.c_str()) == S_OK) return S_OK;
      error = "cannot write " + path;
      return E_FAIL;
    };
    if (QORDrawFigure(name, write, error) != S_OK)
    {
      std::cerr << "qor_figures: " << name << ": " << error << "\n";
      status = 1;
    }
  }
  return status;
}
