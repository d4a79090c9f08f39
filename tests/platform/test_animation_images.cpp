// Animations on the hand-driven clock, their weak references and deletion, draw views joining and leaving the
// visualisation viewer, and image resources (found by name, loaded from PNG, refused when broken).

#include "support/QORHostFixture.h"
#include "animation/QORAnimation.h"
#include "dialogs/QORDialogs.h"
#include "visu/QORRecordingRender.h"

#include <gtest/gtest.h>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Loops like the manipulators' highlight: each time a cycle runs out it starts the next one.
class LoopAnimation : public QORVisuAnimation
{
public:
  // The counter behind deleted is not owned: it must outlive the animation, because the destructor
  // writes to it. With null the deletion goes uncounted.
  explicit LoopAnimation(int* deleted = nullptr) : QORVisuAnimation(2.0, 1, 1, 0.0, 1), _Deleted(deleted)
  {
    // The last argument is the delay. The first cycle waits 0.75 s, while the restart in
    // UpdateAnimation passes 0.0 and so runs without a wait.
    InitAnimation(2.0, 1, 1, 0.75);
  }
  ~LoopAnimation() override
  {
    if (_Deleted) ++*_Deleted;
  }
  void UpdateAnimation() override
  {
    float p = GetProgressPrevision();
    Seen.push_back(p);
    // A progress of exactly 0 is taken as the end of a cycle: once the 2 s are used up the value
    // reads 0, not 100. The ticks spent in the delay do not get here, so they cannot be mistaken
    // for an end.
    if (p == 0.f)
    {
      ++Restarts;
      // Sets the animation up again and starts it from inside its own wake-up, so the new cycle
      // counts from this tick and the viewer keeps holding it.
      InitAnimation(2.0, 1, 1, 0.0);
      Start();
    }
  }
  std::vector<float> Seen;
  int Restarts = 0;

private:
  int* _Deleted;
};

std::string TempPath(const char* name) { return std::string(QOR_BINARY_DIR) + "/" + name; }
} // namespace

class AnimationClock : public QORHostFixture
{
};

TEST_F(AnimationClock, ProgressRunsInPercentAfterTheDelayAndTheCycleRestarts)
{
  LoopAnimation* a = new LoopAnimation;
  // The weak reference outlives the animation, which is how the test can ask afterwards whether it
  // was deleted. It has its own count and is given back at the end.
  QORVisuAnimationWeakRef* ref = a->GetWeakRef();
  ASSERT_EQ(S_OK, Viz()->AddAnimation(ref));
  EXPECT_TRUE(a->IsStarted()) << "the viewer starts what it is given";

  struct Step
  {
    // Seconds added to the clock since the step before, not a time since the start; seen is the
    // running total of wake-ups. At the fourth step the clock is at 0.5 + 0.75 + 1.0 = 2.25 s,
    // less the delay 1.5 s, which is 75 percent of 2 s.
    double advance;
    size_t seen;
    float progress;
  } steps[] = {
    {0.0, 0, 0.f},                  // first tick: the delay of 0.75 s begins
    {0.5, 0, 0.f},                  // still waiting
    {0.75, 1, 25.f},                // 1.25 s: 0.5 s into a 2 s cycle
    {1.0, 2, 75.f},  {0.5, 3, 0.f}, // 2.75 s: the cycle has run out, the animation restarts it
    {0.5, 4, 25.f},                 // the new cycle has no delay and counts from the restart
  };
  for (const Step& s : steps)
  {
    Tick(s.advance);
    // Stops at the first wrong count, since each later step builds on the clock and the cycle left
    // by this one.
    ASSERT_EQ(s.seen, a->Seen.size()) << "at " << Clock();
    if (s.seen)
    {
      EXPECT_NEAR(s.progress, a->Seen.back(), 1e-3) << "at " << Clock();
    }
  }
  EXPECT_EQ(1, a->Restarts);

  ASSERT_EQ(a, ref->GetAnimation());
  // End leaves the removal to the viewer, which has done it by the end of the next tick. From that
  // tick on the pointer a is dead, so what follows goes through the weak reference.
  a->End();
  Tick(0.1);
  EXPECT_EQ(0, Viz()->GetAnimationCount());
  EXPECT_EQ(nullptr, ref->GetAnimation()) << "dropped and deleted by the viewer";
  ref->Release();
}

TEST_F(AnimationClock, AddingNothingFailsAndTheViewerDeletesWhatItHoldsWhenItGoes)
{
  EXPECT_EQ(E_FAIL, Viz()->AddAnimation(nullptr));
  int deleted = 0;
  LoopAnimation* a = new LoopAnimation(&deleted);
  QORVisuAnimationWeakRef* ref = a->GetWeakRef();
  ASSERT_EQ(S_OK, Viz()->AddAnimation(ref));
  // Adding the same reference again succeeds but makes no second entry, so the viewer later
  // deletes the animation once and the counter stops at 1.
  ASSERT_EQ(S_OK, Viz()->AddAnimation(ref));
  EXPECT_EQ(1, Viz()->GetAnimationCount()) << "held once";
  Session().RemoveVizViewer();
  EXPECT_EQ(1, deleted);
  EXPECT_EQ(nullptr, ref->GetAnimation());
  // The weak reference itself is still valid here, but it leads to no animation any more, and even
  // a fresh viewer refuses it.
  EXPECT_EQ(E_FAIL, QORVizViewer(nullptr, "Other").AddAnimation(ref)) << "a dead animation cannot be added";
  ref->Release();
}

// A wake-up that drops the visualisation viewer (its owner going away) lets the tick finish: the other
// animations are still woken, then the viewer goes and deletes them all.
TEST_F(AnimationClock, VizViewerDroppedInsideAWakeUpFinishesItsTick)
{
  struct Dropping : LoopAnimation
  {
    Dropping(int* deleted, std::function<void()> action) : LoopAnimation(deleted), Action(std::move(action)) {}
    void UpdateAnimation() override
    {
      LoopAnimation::UpdateAnimation();
      // The action is moved into a local and the member cleared before the call. It therefore runs
      // once, and the function being executed does not live inside an object that the action may
      // cause to be deleted.
      std::function<void()> action = std::move(Action);
      Action = nullptr;
      if (action) action();
    }
    std::function<void()> Action;
  };
  int deleted = 0;
  int secondWoken = 0;
  struct Counting : LoopAnimation
  {
    Counting(int* deleted, int* woken) : LoopAnimation(deleted), Woken(woken) {}
    // Leaves out the base version, so it neither records progress nor restarts; the count of
    // wake-ups is all it gives.
    void UpdateAnimation() override { ++*Woken; }
    int* Woken;
  };
  Dropping* first = new Dropping(&deleted, [this] { Session().RemoveVizViewer(); });
  Counting* second = new Counting(&deleted, &secondWoken);
  QORVisuAnimationWeakRef* refs[2] = {first->GetWeakRef(), second->GetWeakRef()};
  for (QORVisuAnimationWeakRef* r : refs) ASSERT_EQ(S_OK, Viz()->AddAnimation(r));
  // The first tick just begins the 0.75 s delay; without it the following 1.0 s would not count as
  // time already waited.
  Tick(0.0);
  Tick(1.0); // past the delay
  // The viewer is gone once the tick has returned. One wake-up of second and two deletions show
  // that the tick went through its whole list before the viewer was destroyed.
  EXPECT_EQ(nullptr, Viz());
  EXPECT_EQ(1, secondWoken);
  EXPECT_EQ(2, deleted);
  for (QORVisuAnimationWeakRef* r : refs)
  {
    EXPECT_EQ(nullptr, r->GetAnimation());
    r->Release();
  }
}

TEST_F(AnimationClock, DrawViewJoinsTheVizViewerAndLeavesAtItsDestructionRequest)
{
  struct View : QORDrawView
  {
    View(QORCommand* f) : QORDrawView(f, "View", 0) {}
    void Draw() override
    {
      ++Paints;
      DrawImage(5, 6, &Image, 0.5f);
    }
    void OnLeave() override { ++Leaves; }
    QORPixelImage Image{4, 2};
    int Paints = 0, Leaves = 0;
  };
  // Passing the visualisation viewer as father is enough to join: no separate call adds the view
  // to its list.
  View* view = new View(Viz());
  ASSERT_EQ(1u, Viz()->GetDrawViews().size());
  // Both start away from 0, so the sum below shows that a refused query still resets its outputs.
  float x = 1, y = 1;
  EXPECT_FALSE(view->GetMousePosition(x, y));
  EXPECT_EQ(0.f, x + y);
  Viz()->SetMousePosition(30, 40);
  EXPECT_TRUE(view->GetMousePosition(x, y));
  EXPECT_EQ(30.f, x);

  QORRecordingRender render(Viewpoint(), 800, 600);
  // Drawing the main viewer reaches the view's Draw, and the recording render keeps the resulting
  // call with its position, scale and image size for the checks below.
  Viewer()->Draw(render);
  auto images = render.GetCalls(QORRecordedCall::ScreenImage);
  ASSERT_EQ(1u, images.size());
  EXPECT_EQ(5.f, images[0]->Points[0]);
  EXPECT_EQ(0.5f, images[0]->ImageScale);
  EXPECT_EQ(4, images[0]->ImageWidth);
  view->DrawImage(0, 0, &view->Image, 1.f); // outside a paint: nowhere to draw, no crash

  Viz()->MouseLeft();
  EXPECT_EQ(1, view->Leaves);
  view->RequestDelayedDestruction();
  EXPECT_TRUE(Viz()->GetDrawViews().empty()) << "leaves at once, deleted later";
  // Empties the record and draws again: Paints stays at the 1 from the first draw because the view
  // has left the list. The view object still exists, so its counter can be read.
  render.Clear();
  Viewer()->Draw(render);
  EXPECT_EQ(1, view->Paints);
  view->Release();
  Idle();
}

TEST(AnimationImages, ResourcesAreFoundByNameAndLoaded)
{
  QORString path = QORGetImagePathName("I_SurfacicRotationAnim1.png");
  ASSERT_FALSE(path.IsNull());
  QORPixelImage* image = QORPixelImage::CreateFromFile(path, 1, 0);
  ASSERT_NE(nullptr, image);
  EXPECT_GT(image->GetWidth(), 0);
  QORPixelImage* copy = new QORPixelImage(*image);
  ASSERT_EQ(image->GetWidth() * image->GetHeight(), copy->GetWidth() * copy->GetHeight());
  EXPECT_NE(image->GetPixels(), copy->GetPixels()) << "a copy owns its pixels";
  // Four bytes per pixel. The cast comes first so that the whole product is computed as size_t
  // rather than int.
  EXPECT_EQ(0, std::memcmp(image->GetPixels(), copy->GetPixels(),
                           static_cast<size_t>(image->GetWidth()) * image->GetHeight() * 4));
  image->Release();
  copy->Release();

  // An unknown name, an empty one, one that climbs out of the folder and an absolute path each
  // give a null string, even where such a file exists.
  const char* missing[] = {"I_NoSuchImage1.png", "", "../CMakeLists.txt", "/etc/passwd"};
  for (const char* name : missing) EXPECT_TRUE(QORGetImagePathName(name).IsNull()) << name;
}

TEST(AnimationImages, ResourceRootFollowsTheEnvironment)
{
  const char* before = std::getenv("QOR_RESOURCES");
  // Copied at once, since the setenv below may invalidate the pointer from getenv. After this,
  // before is just tested for null, which tells an unset variable from an empty one.
  const std::string saved = before ? before : "";
  const std::string root = TempPath("visu_resources");
  std::system(("mkdir -p '" + root + "/icons'").c_str());
  {
    // The content is no PNG and need not be: the lookup goes by name and does not decode. The
    // temporary stream closes at the end of the statement, so the file is on disk before the first
    // lookup.
    std::ofstream(root + "/icons/Only_Here.png") << "x";
  }
  setenv("QOR_RESOURCES", root.c_str(), 1);
  EXPECT_EQ(root + "/icons/Only_Here.png", QORGetImagePathName("Only_Here.png").Std());
  // The variable replaces the usual root instead of adding to it, so an image found there before
  // is not found now.
  EXPECT_TRUE(QORGetImagePathName("I_SurfacicRotationAnim1.png").IsNull());
  if (before) setenv("QOR_RESOURCES", saved.c_str(), 1);
  else unsetenv("QOR_RESOURCES");
  // Putting the variable back takes effect at once: the root is worked out at each lookup, not
  // remembered from the first.
  EXPECT_TRUE(QORGetImagePathName("Only_Here.png").IsNull());
  // The folder the catalogs are read from moves the images with them.
  QORResources::SetFolder(QORString(root));
  EXPECT_EQ(root + "/icons/Only_Here.png", QORGetImagePathName("Only_Here.png").Std());
  // An empty folder name undoes the setting, which also keeps it from reaching later tests in this
  // process.
  QORResources::SetFolder(QORString());
  EXPECT_TRUE(QORGetImagePathName("Only_Here.png").IsNull());
  std::remove((root + "/icons/Only_Here.png").c_str());
}

TEST(AnimationImages, BrokenFilesLoadAsNull)
{
  // A real PNG cut short, a PNG signature over garbage, text, an empty file, no file.
  QORString good = QORGetImagePathName("I_SurfacicRotationAnim1.png");
  ASSERT_FALSE(good.IsNull());
  std::ifstream in(good.CastToCharPtr(), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 100u);
  // The half file keeps a valid start and loses its end, so the reader fails midway through
  // decoding, while the other cases fail at or soon after the signature.
  const std::string cases[] = {bytes.substr(0, bytes.size() / 2),
                               std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\x55'), "not an image at all",
                               ""};
  int i = 0;
  for (const std::string& content : cases)
  {
    std::string path = TempPath(("visu_broken_" + std::to_string(i++) + ".png").c_str());
    {
      std::ofstream(path, std::ios::binary) << content;
    }
    // Each failure must come back as null, with no partly filled image. The path is unique per
    // case, visu_broken_0.png to visu_broken_3.png.
    EXPECT_EQ(nullptr, QORPixelImage::CreateFromFile(path.c_str())) << path;
    std::remove(path.c_str());
  }
  EXPECT_EQ(nullptr, QORPixelImage::CreateFromFile(TempPath("visu_no_such_file.png").c_str()));
  EXPECT_EQ(nullptr, QORPixelImage::CreateFromFile(QORString()));
}
