#include "QORSurfacicManipulatorNotification.h"

QOR_DEFINE_METACLASS(QORSurfacicManipulatorNotification, QORNotification, "QORNull", QOR_SURFACIC_LIBRARY)

// The platform keeps prototypes (0) and drops sent notifications after their dispatch (-1).
QORSurfacicManipulatorNotification::QORSurfacicManipulatorNotification(unsigned char prototype)
  : QORNotification(prototype ? 0 : -1), _Mode(UnknownMode), _CtrlIsPressed(0)
{
}

QORSurfacicManipulatorNotification::QORSurfacicManipulatorNotification(const QORSurfacicManipulatorNotification& other)
  : QORNotification(other), _Mode(other._Mode), _CtrlIsPressed(other._CtrlIsPressed)
{
}

QORSurfacicManipulatorNotification& QORSurfacicManipulatorNotification::operator=(
  const QORSurfacicManipulatorNotification& other)
{
  QORNotification::operator=(other);
  _Mode = other._Mode;
  _CtrlIsPressed = other._CtrlIsPressed;
  return *this;
}

QORSurfacicManipulatorNotification::~QORSurfacicManipulatorNotification() {}

QORSurfacicManipulatorNotification::ManipulationMode QORSurfacicManipulatorNotification::GetMode() { return _Mode; }

void QORSurfacicManipulatorNotification::SetMode(ManipulationMode mode) { _Mode = mode; }

unsigned char QORSurfacicManipulatorNotification::GetCtrlIsPressed() const { return _CtrlIsPressed; }

void QORSurfacicManipulatorNotification::SetCtrlIsPressed(unsigned char pressed) { _CtrlIsPressed = pressed; }

QORSurfacicManipulatorNotification::ManipulationMode QORSurfacicManipulatorNotification::ConvertIntToManipulationMode(
  int value)
{
  if (value < 0 || value > 6) return UnknownMode;
  return static_cast<ManipulationMode>(value);
}

#define QOR_SURFACIC_NOTIFICATION_KIND_IMPL(Kind)                                                                      \
  QOR_DEFINE_METACLASS(Kind, QORSurfacicManipulatorNotification, "QORNull", QOR_SURFACIC_LIBRARY)                      \
  QORSurfacicManipulatorNotification* Kind::CreateSameKind() { return new Kind(0); }

QOR_SURFACIC_NOTIFICATION_KIND_IMPL(QORSurfacicManipulatorNotification_Rotator_AngleManipID)
QOR_SURFACIC_NOTIFICATION_KIND_IMPL(QORSurfacicManipulatorNotification_Rotator_InvertManipID)
QOR_SURFACIC_NOTIFICATION_KIND_IMPL(QORSurfacicManipulatorNotification_Rotator_AngleLabelManipID)
QOR_SURFACIC_NOTIFICATION_KIND_IMPL(QORSurfacicManipulatorNotification_Translator_LengthManipID)
QOR_SURFACIC_NOTIFICATION_KIND_IMPL(QORSurfacicManipulatorNotification_Translator_InvertManipID)
QOR_SURFACIC_NOTIFICATION_KIND_IMPL(QORSurfacicManipulatorNotification_Translator_LengthLabelManipID)
QOR_SURFACIC_NOTIFICATION_KIND_IMPL(QORSurfacicManipulatorNotification_Translator_Angle3DManipID)

#undef QOR_SURFACIC_NOTIFICATION_KIND_IMPL

// Each prototype is made on first request, and the loader below requests all of them while the library loads.
// A static initialiser of another file that asks for one before this file's turn therefore gets the same
// object, never a null or a second copy. The loader releases them when the library is unloaded (or the process
// ends): a host that unloads and loads the plug-in again would otherwise lose seven objects each time, and
// nothing of the library can be used once its code is gone.
#define QOR_SURFACIC_PROTOTYPE(Accessor, Kind)                                                                         \
  QORSurfacicManipulatorNotification* QORSurfacicNotificationPrototypes::Accessor()                                    \
  {                                                                                                                    \
    static QORSurfacicManipulatorNotification* prototype = new Kind(1);                                                \
    return prototype;                                                                                                  \
  }

QOR_SURFACIC_PROTOTYPE(RotatorAngle, QORSurfacicManipulatorNotification_Rotator_AngleManipID)
QOR_SURFACIC_PROTOTYPE(RotatorInvert, QORSurfacicManipulatorNotification_Rotator_InvertManipID)
QOR_SURFACIC_PROTOTYPE(RotatorAngleLabel, QORSurfacicManipulatorNotification_Rotator_AngleLabelManipID)
QOR_SURFACIC_PROTOTYPE(TranslatorLength, QORSurfacicManipulatorNotification_Translator_LengthManipID)
QOR_SURFACIC_PROTOTYPE(TranslatorInvert, QORSurfacicManipulatorNotification_Translator_InvertManipID)
QOR_SURFACIC_PROTOTYPE(TranslatorLengthLabel, QORSurfacicManipulatorNotification_Translator_LengthLabelManipID)
QOR_SURFACIC_PROTOTYPE(TranslatorAngle3D, QORSurfacicManipulatorNotification_Translator_Angle3DManipID)

#undef QOR_SURFACIC_PROTOTYPE

namespace
{
struct QORSurfacicPrototypeLoader
{
  QORSurfacicPrototypeLoader()
  {
    QORSurfacicNotificationPrototypes::RotatorAngle();
    QORSurfacicNotificationPrototypes::RotatorInvert();
    QORSurfacicNotificationPrototypes::RotatorAngleLabel();
    QORSurfacicNotificationPrototypes::TranslatorLength();
    QORSurfacicNotificationPrototypes::TranslatorInvert();
    QORSurfacicNotificationPrototypes::TranslatorLengthLabel();
    QORSurfacicNotificationPrototypes::TranslatorAngle3D();
  }
  ~QORSurfacicPrototypeLoader()
  {
    QORSurfacicNotificationPrototypes::RotatorAngle()->Release();
    QORSurfacicNotificationPrototypes::RotatorInvert()->Release();
    QORSurfacicNotificationPrototypes::RotatorAngleLabel()->Release();
    QORSurfacicNotificationPrototypes::TranslatorLength()->Release();
    QORSurfacicNotificationPrototypes::TranslatorInvert()->Release();
    QORSurfacicNotificationPrototypes::TranslatorLengthLabel()->Release();
    QORSurfacicNotificationPrototypes::TranslatorAngle3D()->Release();
  }
};
const QORSurfacicPrototypeLoader s_PrototypeLoader;
} // namespace
