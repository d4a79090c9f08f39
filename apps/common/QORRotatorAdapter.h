#ifndef QORRotatorAdapter_h
#define QORRotatorAdapter_h

// The rotator in the apps: created from a "rotator" step or from a typed setup; handles angle, invert, label;
// logs the angle the father reads; answers the rotator's calls and the assertions on its angle and axis.

#include "QORManipulatorAdapter.h"
#include "math/QORMath.h"

#include <string>

class QORKnowledgeParm;
class QORSurfacicRotator;

struct QORRotatorSetup
{
  std::string Name;                  // command name, and the name the session knows it by
  QORKnowledgeParm* Angle = nullptr; // the bound angle parameter, or none
  unsigned char UseAngle = 1, UseInvert = 1;
  QORMathPoint Origin = QORMathPoint(0, 0, 0);     // where the arc starts
  QORMathPoint AxisOrigin = QORMathPoint(0, 0, 0); // a point on the reference axis
  QORMathVector Axis = QORMathVector(0, 0, 1);     // its direction
  std::string Label;
  unsigned char HasColor = 0; // else the library's own colour
  unsigned int Color = 0;     // 0xRRGGBBAA
  unsigned char ShowValue = 1, InvertAxisMode = 0;
};

class QORRotatorAdapter : public QORManipulatorAdapter
{
public:
  // Creates the rotator, hands its adapter to the driver and places it; null with error when the name is taken.
  static QORRotatorAdapter* Create(QORSessionDriver& driver, const QORRotatorSetup& setup, std::string& error);
  static long CreateFromStep(const nlohmann::json& step, QORSessionDriver& driver, std::string& error);

  QORSurfacicRotator* GetRotator() const;
  const char* GetKindName() const override { return "rotator"; }
  void ReadValues(const std::string& kind, nlohmann::json& values, std::string& text) const override;
  long Assert(const nlohmann::json& step, double tolerance, QORSessionDriver& driver,
              std::string& error) const override;
  void TellFatherValuesChanged(const std::vector<const QORKnowledgeParm*>& changed) const override;

protected:
  long CallOwn(const std::string& method, const QORCallArguments& args, long& result, unsigned char& known,
               std::string& error) override;

private:
  QORRotatorAdapter(const std::string& name, QORSurfacicRotator* rotator, std::vector<std::string> handles);
};

#endif
