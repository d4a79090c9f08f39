#ifndef QORTranslatorAdapter_h
#define QORTranslatorAdapter_h

// The translator in the apps: created from a "translator" step or from a typed setup; handles length, invert,
// label, direction; logs the length and direction the father reads; answers the translator's calls and the
// assertions on its length and direction.

#include "QORManipulatorAdapter.h"
#include "math/QORMath.h"

#include <optional>
#include <string>

class QORKnowledgeParm;
class QORSurfacicTranslator;

struct QORTranslatorSetup
{
  std::string Name;
  QORKnowledgeParm* Length = nullptr;                        // the bound length parameter, or none
  QORKnowledgeParm *X = nullptr, *Y = nullptr, *Z = nullptr; // the direction's component parameters, or none
  unsigned char UseLength = 1, UseInvert = 1, UseDirection = 1;
  QORMathPoint Origin = QORMathPoint(0, 0, 0);
  // The reference direction, written into the component parameters when they are bound; without it the
  // direction comes from those parameters.
  std::optional<QORMathVector> Direction;
  std::string Label;
  unsigned char HasColor = 0; // else the library's own colour
  unsigned int Color = 0;     // 0xRRGGBBAA
  unsigned char ShowValue = 1, InvertDirectionMode = 0;
};

class QORTranslatorAdapter : public QORManipulatorAdapter
{
public:
  static QORTranslatorAdapter* Create(QORSessionDriver& driver, const QORTranslatorSetup& setup, std::string& error);
  static long CreateFromStep(const nlohmann::json& step, QORSessionDriver& driver, std::string& error);

  QORSurfacicTranslator* GetTranslator() const;
  const char* GetKindName() const override { return "translator"; }
  void ReadValues(const std::string& kind, nlohmann::json& values, std::string& text) const override;
  long Assert(const nlohmann::json& step, double tolerance, QORSessionDriver& driver,
              std::string& error) const override;
  void TellFatherValuesChanged(const std::vector<const QORKnowledgeParm*>& changed) const override;

protected:
  long CallOwn(const std::string& method, const QORCallArguments& args, long& result, unsigned char& known,
               std::string& error) override;

private:
  QORTranslatorAdapter(const std::string& name, QORSurfacicTranslator* translator, std::vector<std::string> handles);
};

#endif
