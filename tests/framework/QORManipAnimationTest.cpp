#include "framework/QORSurfacicManipAnimation.h"
#include "framework/QORSurfacicManipSupport.h"
#include "support/QORHostFixture.h"

#include "knowledge/QORKnowledge.h"
#include "visu/QORRecordingRender.h"

namespace
{
// A cursor resting on a handle sees its first frame this soon; one merely passing over it sees nothing.
const double FirstDelay = 0.3;

// Frames told apart by their width: frame k is (k + 1) pixels wide.
class QORManipAnimation : public QORHostFixture
{
protected:
  void TearDown() override
  {
    DropImages();
    QORHostFixture::TearDown();
  }
  void DropImages()
  {
    for (QORPixelImage* image : _Images)
      if (image) image->Release();
    _Images.clear();
  }
  QORPixelImage** Frames(int count, int nullIndex = -1)
  {
    DropImages();
    _Images.assign(static_cast<size_t>(count), nullptr);
    for (int k = 0; k < count; k++)
      if (k != nullIndex) _Images[static_cast<size_t>(k)] = new QORPixelImage(k + 1, 1);
    return _Images.data();
  }
  // Adds an animation of count frames and takes the clock to its first wake-up.
  QORSurfacicManipAnimation* Run(int count, int nullIndex = -1)
  {
    QORSurfacicManipAnimation* animation = new QORSurfacicManipAnimation(Viz(), count);
    animation->SetFrames(Frames(count, nullIndex));
    QORVisuAnimationWeakRef* ref = animation->GetWeakRef();
    EXPECT_EQ(Viz()->AddAnimation(ref), S_OK);
    ref->Release();
    Tick(0.0);
    _Start = Clock();
    return animation;
  }
  // The frame shown, by number, or -1 for none. The first cycle starts FirstDelay after the first wake-up and
  // lasts 2 s, so progress p is reached at FirstDelay + p / 50 seconds.
  static int Shown(QORSurfacicManipAnimation* animation)
  {
    QORSurfacicManipToolTip* tip = animation->GetToolTip();
    if (!tip || !tip->GetImage()) return -1;
    return tip->GetImage()->GetWidth() - 1;
  }
  // Seconds since the last Run's first wake-up.
  void At(double seconds) { Tick(_Start + seconds - Clock()); }
  std::vector<QORPixelImage*> _Images;
  double _Start = 0.0;
};
} // namespace

TEST_F(QORManipAnimation, FrameBandsFollowTheProgress)
{
  struct Case
  {
    int frames;
    int nullIndex;
    double progress;
    int shown;
  } cases[] = {
    {4, -1, 10.0, 0}, {4, -1, 25.0, -1}, {4, -1, 30.0, 1},
    {4, -1, 99.0, 3}, {3, -1, 50.0, 1},  {3, -1, 99.5, -1}, // the three bands end at 99
    {2, 0, 30.0, -1}, {2, 0, 60.0, 1},                      // a missing picture shows nothing during its band
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.progress);
    QORSurfacicManipAnimation* animation = Run(c.frames, c.nullIndex);
    At(FirstDelay + c.progress / 50.0);
    EXPECT_EQ(Shown(animation), c.shown) << c.frames << " frames at " << c.progress;
    animation->End();
    Tick(0.0); // the viewer drops the ended animation
    Idle();
  }
  EXPECT_EQ(Viz()->GetAnimationCount(), 0);
}

TEST_F(QORManipAnimation, LoopsWithoutTheFirstDelay)
{
  QORSurfacicManipAnimation* animation = Run(4);
  At(FirstDelay + 99.0 / 50.0);
  EXPECT_EQ(Shown(animation), 3);
  At(FirstDelay + 2.05); // the cycle ran out: progress 0 starts the next
  EXPECT_NE(animation->GetToolTip(), nullptr);
  At(FirstDelay + 2.05 + 0.3);
  EXPECT_EQ(Shown(animation), 0) << "15 percent into the second cycle, with no delay";
  animation->End();
  Tick(0.0);
}

TEST_F(QORManipAnimation, TooltipLivesFromStartToEnd)
{
  QORSurfacicManipAnimation* animation = Run(2);
  QORSurfacicManipToolTip* tip = animation->GetToolTip();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->GetName(), "ManiToolTip");
  EXPECT_EQ(tip->GetFather(), Viz());
  EXPECT_EQ(Viz()->GetDrawViews().size(), 1u);

  // The caller's frames are shared, not copied: one more reference each, whatever the pictures' size.
  EXPECT_EQ(animation->GetFrame(1), _Images[1]);
  EXPECT_EQ(_Images[1]->GetRefCount(), 2u);

  animation->SetFrames(nullptr); // no frames, and no tooltip any more
  EXPECT_EQ(animation->GetFrame(0), nullptr);
  EXPECT_EQ(animation->GetToolTip(), nullptr);
  EXPECT_TRUE(Viz()->GetDrawViews().empty());
  At(1.5);
  EXPECT_EQ(animation->GetToolTip(), nullptr) << "wake-ups do nothing without tooltip and frames";
  animation->End();
  Tick(0.0);
  Idle();

  QORSurfacicManipAnimation* unstarted = new QORSurfacicManipAnimation(Viz(), 3);
  unstarted->End(); // before Start: ends without a tooltip
  EXPECT_EQ(unstarted->GetToolTip(), nullptr);
  EXPECT_TRUE(unstarted->IsRemoveNeeded());
  delete unstarted;
}

TEST_F(QORManipAnimation, TooltipPaintsItsImageBesideTheCursor)
{
  QORSurfacicManipToolTip* tip = new QORSurfacicManipToolTip(Viz(), "ManiToolTip");
  EXPECT_STREQ(tip->IsA(), "QORSurfacicManipToolTip");
  EXPECT_TRUE(tip->IsAKindOf(QORDrawView::ClassName()));
  EXPECT_STREQ(QORSurfacicManipToolTip::MetaObject()->GetLibraryName(), "QORSurfacicManipulators");
  EXPECT_EQ(QORSurfacicManipToolTip::CreateItself(), nullptr);
  EXPECT_EQ(QORSurfacicManipAnimation::CreateItself(), nullptr);
  QORPixelImage* image = new QORPixelImage(8, 4);
  EXPECT_EQ(tip->SetImage(nullptr), E_FAIL);
  EXPECT_EQ(tip->SetImage(image), S_OK);
  EXPECT_EQ(tip->SetImage(image), S_OK) << "the same image again keeps it";
  EXPECT_EQ(image->GetRefCount(), 2u);

  // Drawn with its larger side 32 pixels at a display scale factor of 1 (readable beside the cursor, at least
  // 24), 15 pixels right of the cursor, both scaled with the factor.
  Viz()->SetMousePosition(100.f, 50.f);
  struct Row
  {
    float Factor;
    float X;
    float Scale;
  } rows[] = {{1.f, 115.f, 4.f}, {2.f, 130.f, 8.f}, {1.5f, 122.5f, 6.f}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.Factor);
    Viewer()->GetSupport().SetDisplayScaleFactor(row.Factor);
    QORRecordingRender render(Viewpoint(), 800, 600);
    tip->Paint(render);
    ASSERT_EQ(render.GetCalls().size(), 1u);
    const QORRecordedCall& call = render.GetCalls()[0];
    EXPECT_EQ(call.CallKind, QORRecordedCall::ScreenImage);
    EXPECT_FLOAT_EQ(call.Points[0], row.X);
    EXPECT_FLOAT_EQ(call.Points[1], 50.f);
    EXPECT_FLOAT_EQ(call.ImageScale, row.Scale);
    EXPECT_GE(call.ImageScale * 8.f, 24.f * row.Factor);
    EXPECT_EQ(call.ImageWidth, 8);
  }
  Viewer()->GetSupport().SetDisplayScaleFactor(1.f);

  tip->OnLeave();
  EXPECT_EQ(tip->GetVisibility(), 0);
  tip->SetImage(nullptr);
  EXPECT_EQ(image->GetRefCount(), 1u);
  tip->SetImage(image);
  tip->RequestDelayedDestruction(); // lets the image go at once
  EXPECT_EQ(image->GetRefCount(), 1u);
  image->Release();
  Idle();
}

// A host whose clock stands still never reaches the tick at which the viewer drops ended animations: an ended
// hover must let its frames go at once, or every hover keeps its frames.
TEST_F(QORManipAnimation, EndedAnimationLetsItsFramesGoAtOnce)
{
  QORSurfacicManipAnimation* animation = Run(3);
  At(FirstDelay + 10.0 / 50.0);
  ASSERT_EQ(Shown(animation), 0);
  EXPECT_EQ(_Images[0]->GetRefCount(), 3u) << "the caller, the animation and the tooltip";
  animation->End(); // no tick follows
  for (int k = 0; k < 3; k++)
  {
    SCOPED_TRACE(k);
    EXPECT_EQ(animation->GetFrame(k), nullptr);
    EXPECT_EQ(_Images[static_cast<size_t>(k)]->GetRefCount(), 1u);
  }
  EXPECT_EQ(animation->GetToolTip(), nullptr);
  EXPECT_EQ(Viz()->GetAnimationCount(), 1) << "the viewer drops it at its next tick";
  Tick(0.0);
  EXPECT_EQ(Viz()->GetAnimationCount(), 0);
}

TEST_F(QORManipAnimation, SupportStartsAndStopsTheHighlight)
{
  QORPixelImage** frames = QORSurfacicManipSupport::LoadFrames("I_SurfacicRotationAnim", 4);
  ASSERT_NE(frames, nullptr);
  for (int i = 0; i < 4; i++) EXPECT_NE(frames[i], nullptr) << i;
  QORPixelImage** missing = QORSurfacicManipSupport::LoadFrames("I_NoSuchAnim", 2);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing[0], nullptr);
  EXPECT_EQ(QORSurfacicManipSupport::LoadFrames("I_SurfacicRotationAnim", 0), nullptr);

  QORVisuAnimationWeakRef* running = nullptr;
  QORSurfacicManipSupport::StartAnimation(Viz(), frames, 4, running);
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(Viz()->GetAnimationCount(), 1);
  QORSurfacicManipSupport::StartAnimation(Viz(), frames, 4, running); // the first one ends
  Tick(0.0);
  EXPECT_EQ(Viz()->GetAnimationCount(), 1);
  QORSurfacicManipSupport::StopAnimation(running);
  EXPECT_EQ(running, nullptr);
  Tick(0.0);
  EXPECT_EQ(Viz()->GetAnimationCount(), 0);
  QORSurfacicManipSupport::StopAnimation(running); // nothing left to stop

  Session().RemoveVizViewer();
  QORSurfacicManipSupport::StartAnimation(nullptr, frames, 4, running);
  EXPECT_EQ(running, nullptr);

  QORSurfacicManipSupport::ReleaseFrames(frames, 4);
  QORSurfacicManipSupport::ReleaseFrames(missing, 2);
  EXPECT_EQ(frames, nullptr);
  EXPECT_EQ(missing, nullptr);
}

TEST_F(QORManipAnimation, ParameterEditOpensTheValueEntryWhenOffered)
{
  QORKnowledgeParm* parm = new QORKnowledgeParm("Angle", QORKnowledgeParm::Angle, 30.0);
  QORValueEntry::SetProvider([](QORKnowledgeParm&, double& value) {
    value = 45.0;
    return true;
  });
  int opened = QORValueEntry::GetOpenCount();
  QORSurfacicManipSupport::OpenParameterEdit(QORIUbrParm_var(parm));
  EXPECT_EQ(QORValueEntry::GetOpenCount(), opened + 1);
  EXPECT_DOUBLE_EQ(parm->ValueAsDouble(), 45.0);

  parm->WithholdView(QORIEdit::ViewName());
  QORSurfacicManipSupport::OpenParameterEdit(QORIUbrParm_var(parm));
  QORSurfacicManipSupport::OpenParameterEdit(QORIUbrParm_var());
  EXPECT_EQ(QORValueEntry::GetOpenCount(), opened + 1);
  QORValueEntry::ClearProvider();
  parm->Release();
}
