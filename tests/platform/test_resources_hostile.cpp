// Resource folders as a user may leave them: images shared once decoded, images too large for a cursor-side icon,
// and names that are pipes, folders or devices instead of files.

#include "animation/QORAnimation.h"
#include "dialogs/QORDialogs.h"
#include "visu/QORRasterRender.h"
#include "visu/QORViewpoint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string TempPath(const std::string& name) { return std::string(QOR_BINARY_DIR) + "/" + name; }

// A PNG of the given size in one colour, written by the raster render.
void WritePicture(const std::string& path, int width, int height, unsigned int rgba)
{
  QOR3DViewpoint viewpoint;
  QORRasterRender render(&viewpoint, width, height);
  render.BeginFrame();
  render.DrawScreenRectangle(0, 0, static_cast<float>(width), static_cast<float>(height), rgba, 1);
  ASSERT_EQ(S_OK, render.WritePNG(path.c_str()));
}

// A pipe that nobody writes to: opening it for reading the usual way waits forever. The alarm turns a hang into
// a failure.
class HostileResources : public testing::Test
{
protected:
  void SetUp() override
  {
    alarm(60);
    // One folder per test: ctest runs them side by side.
    _Root = TempPath(std::string("hostile_resources_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::system(("rm -rf '" + _Root + "' && mkdir -p '" + _Root + "/icons' '" + _Root + "/msg'").c_str());
    QORResources::SetFolder(QORString(_Root));
  }
  void TearDown() override
  {
    QORResources::SetFolder(QORString());
    std::system(("rm -rf '" + _Root + "'").c_str());
    alarm(0);
  }
  std::string _Root;
};
} // namespace

TEST_F(HostileResources, ReadOnlyImagesAreDecodedOnceAndSharedPrivateOnesAreNot)
{
  const std::string path = _Root + "/icons/I_Shared1.png";
  WritePicture(path, 8, 6, 0xFF0000FFu);
  QORPixelImage* first = QORPixelImage::CreateFromFile(path.c_str(), 1, 0);
  QORPixelImage* second = QORPixelImage::CreateFromFile(path.c_str(), 1, 0);
  QORPixelImage* mine = QORPixelImage::CreateFromFile(path.c_str(), 0, 0);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, second) << "one decoded image per path";
  ASSERT_NE(nullptr, mine);
  EXPECT_NE(first, mine) << "a writable image is the caller's own";
  mine->GetPixels()[0] = 7;
  EXPECT_NE(7, first->GetPixels()[0]);
  first->Release();
  mine->Release();
  // The cache keeps its reference: the holder of the second still reads its pixels.
  EXPECT_EQ(8, second->GetWidth());
  EXPECT_EQ(255, second->GetPixels()[0]);

  // A file written anew at the path is read again; the old image stays valid for who holds it.
  std::remove(path.c_str());
  WritePicture(path, 16, 4, 0x0000FFFFu);
  QORPixelImage* again = QORPixelImage::CreateFromFile(path.c_str(), 1, 0);
  ASSERT_NE(nullptr, again);
  EXPECT_NE(second, again);
  EXPECT_EQ(16, again->GetWidth());
  EXPECT_EQ(8, second->GetWidth());
  second->Release();
  again->Release();
}

TEST_F(HostileResources, SharedImagesAreAtMostFiveHundredTwelvePixelsASide)
{
  struct Case
  {
    int Width, Height;
    bool Shared;
  } cases[] = {{512, 512, true}, {513, 4, false}, {4, 513, false}, {2048, 2048, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
    const std::string path =
      _Root + "/icons/I_Size" + std::to_string(c.Width) + "x" + std::to_string(c.Height) + ".png";
    WritePicture(path, c.Width, c.Height, 0x00FF00FFu);
    testing::internal::CaptureStderr();
    QORPixelImage* shared = QORPixelImage::CreateFromFile(path.c_str(), 1, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.Shared, shared != nullptr);
    if (shared) shared->Release();
    if (c.Shared) EXPECT_EQ("", said);
    else
      EXPECT_NE(std::string::npos,
                said.find(path + " refused: " + std::to_string(c.Width) + " x " + std::to_string(c.Height)))
        << said;
    // Privately, the caller may load it.
    QORPixelImage* mine = QORPixelImage::CreateFromFile(path.c_str(), 0, 0);
    ASSERT_NE(nullptr, mine);
    EXPECT_EQ(c.Width, mine->GetWidth());
    mine->Release();
  }
}

TEST_F(HostileResources, PipesFoldersAndDevicesAreNoResources)
{
  ASSERT_EQ(0, mkfifo((_Root + "/icons/I_Pipe1.png").c_str(), 0600));
  ASSERT_EQ(0, mkfifo((_Root + "/msg/QORPipe.catalog").c_str(), 0600));
  ASSERT_EQ(0, mkdir((_Root + "/icons/I_Folder1.png").c_str(), 0700));
  ASSERT_EQ(0, mkdir((_Root + "/msg/QORFolder.catalog").c_str(), 0700));
  ASSERT_EQ(0, symlink("/dev/zero", (_Root + "/icons/I_Zero1.png").c_str()));
  ASSERT_EQ(0, symlink("/dev/zero", (_Root + "/msg/QORZero.catalog").c_str()));
  for (const char* name : {"I_Pipe1.png", "I_Folder1.png", "I_Zero1.png"})
  {
    SCOPED_TRACE(name);
    EXPECT_TRUE(QORGetImagePathName(name).IsNull());
    for (int readOnly : {1, 0})
      EXPECT_EQ(nullptr, QORPixelImage::CreateFromFile((_Root + "/icons/" + name).c_str(), readOnly, 0));
  }
  for (const char* catalog : {"QORPipe", "QORFolder", "QORZero"})
    EXPECT_EQ("default", QORMsgCatalog::BuildMessage(catalog, "Key", nullptr, 0, "default", nullptr).Std()) << catalog;

  // A good catalog beside them is still read.
  {
    std::ofstream(_Root + "/msg/QORGood.catalog") << "Key = \"read\";\n";
  }
  EXPECT_EQ("read", QORMsgCatalog::BuildMessage("QORGood", "Key", nullptr, 0, "default", nullptr).Std());
}
