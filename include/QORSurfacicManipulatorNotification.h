#ifndef QORSurfacicManipulatorNotification_h
#define QORSurfacicManipulatorNotification_h

#include "QORSurfacicManipulatorsExport.h"
#include "commands/QORCommand.h"

// What a manipulator tells its father: the phase or kind of a change, and whether Control was held. The class
// of the notification tells which handle or value it concerns.
class QOR_SURFACIC_EXPORT QORSurfacicManipulatorNotification : public QORNotification
{
  QOR_DECLARE_METACLASS(QORSurfacicManipulatorNotification)
public:
  enum ManipulationMode {
    BeginManipulate = 0,
    Manipulate = 1,
    EndManipulate = 2,
    Edit = 3,
    Reserved4 = 4,
    Reserved5 = 5,
    ValueChange = 6,
    UnknownMode = 7
  };

  // Prototypes are built with 1, notifications that are sent or handed out with 0.
  explicit QORSurfacicManipulatorNotification(unsigned char prototype);
  QORSurfacicManipulatorNotification(const QORSurfacicManipulatorNotification& other);
  QORSurfacicManipulatorNotification& operator=(const QORSurfacicManipulatorNotification& other);
  virtual ~QORSurfacicManipulatorNotification();

  ManipulationMode GetMode();
  void SetMode(ManipulationMode mode);
  unsigned char GetCtrlIsPressed() const;
  void SetCtrlIsPressed(unsigned char pressed);
  static ManipulationMode ConvertIntToManipulationMode(int value);

  // A new notification of the receiver's own class (mode unknown, Control not held), owned by the caller.
  virtual QORSurfacicManipulatorNotification* CreateSameKind() = 0;

private:
  ManipulationMode _Mode;
  unsigned char _CtrlIsPressed;
};

#define QOR_SURFACIC_NOTIFICATION_KIND(Kind)                                                                           \
  class QOR_SURFACIC_EXPORT Kind : public QORSurfacicManipulatorNotification                                           \
  {                                                                                                                    \
    QOR_DECLARE_METACLASS(Kind)                                                                                        \
  public:                                                                                                              \
    explicit Kind(unsigned char prototype) : QORSurfacicManipulatorNotification(prototype) {}                          \
    QORSurfacicManipulatorNotification* CreateSameKind() override;                                                     \
  };

QOR_SURFACIC_NOTIFICATION_KIND(QORSurfacicManipulatorNotification_Rotator_AngleManipID)
QOR_SURFACIC_NOTIFICATION_KIND(QORSurfacicManipulatorNotification_Rotator_InvertManipID)
QOR_SURFACIC_NOTIFICATION_KIND(QORSurfacicManipulatorNotification_Rotator_AngleLabelManipID)
QOR_SURFACIC_NOTIFICATION_KIND(QORSurfacicManipulatorNotification_Translator_LengthManipID)
QOR_SURFACIC_NOTIFICATION_KIND(QORSurfacicManipulatorNotification_Translator_InvertManipID)
QOR_SURFACIC_NOTIFICATION_KIND(QORSurfacicManipulatorNotification_Translator_LengthLabelManipID)
QOR_SURFACIC_NOTIFICATION_KIND(QORSurfacicManipulatorNotification_Translator_Angle3DManipID)

#undef QOR_SURFACIC_NOTIFICATION_KIND

// The library's long-lived prototypes, one per kind, created when the library is loaded and released when it is
// unloaded.
struct QOR_SURFACIC_EXPORT QORSurfacicNotificationPrototypes
{
  static QORSurfacicManipulatorNotification* RotatorAngle();
  static QORSurfacicManipulatorNotification* RotatorInvert();
  static QORSurfacicManipulatorNotification* RotatorAngleLabel();
  static QORSurfacicManipulatorNotification* TranslatorLength();
  static QORSurfacicManipulatorNotification* TranslatorInvert();
  static QORSurfacicManipulatorNotification* TranslatorLengthLabel();
  static QORSurfacicManipulatorNotification* TranslatorAngle3D();
};

#endif
