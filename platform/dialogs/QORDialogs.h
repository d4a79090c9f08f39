#ifndef QORDialogs_h
#define QORDialogs_h

// Dialog objects: menus and their items, and message catalogs. A dialog's children (GetChildCount,
// GetChildFromChildNumber, from 0) are the dialog objects created in it; they stay its children even when their
// command father is changed with SetFather, so that an item can route its notifications elsewhere.
// A child whose destruction was requested stays counted until it is deleted, so that a caller that walks the
// children by number while ending them meets each one; a menu shows and finds only the children not ending.
// A dialog deleted while it still holds children requests their destruction: an item never outlives its menu's
// deletion by more than one idle point.

#include "commands/QORCommand.h"
#include "base/QORString.h"
#include <vector>

class QOR_PLATFORM_EXPORT QORDialog : public QORCommand
{
  QOR_DECLARE_METACLASS(QORDialog)
public:
  enum Sensitivity { Active = 8, Inactive = 16 };
  enum Visibility { Hidden = 0, Shown = 1, Dropped = 4 };

  // parent may be null; otherwise this joins the parent's children.
  QORDialog(QORDialog* parent, const QORString& name, int style = 0);
  virtual ~QORDialog();

  int GetChildCount() const { return static_cast<int>(_DialogChildren.size()); }
  QORDialog* GetChildFromChildNumber(int number) const;
  QORDialog* GetDialogParent() const { return _DialogParent; }

  void SetTitle(const QORUnicodeString& title) { _Title = title; }
  const QORUnicodeString& GetTitle() const { return _Title; }
  void SetSensitivity(int sensitivity) { _Sensitivity = sensitivity; }
  int GetSensitivity() const { return _Sensitivity; }
  void SetVisibility(int visibility) { _Visibility = visibility; }
  int GetVisibility() const { return _Visibility; }
  int GetStyle() const { return _Style; }
  // The visible, sensitive children that are not ending, in order: what a shown menu offers.
  std::vector<QORDialog*> GetShownChildren() const;

private:
  QORDialog* _DialogParent;
  std::vector<QORDialog*> _DialogChildren;
  QORUnicodeString _Title;
  int _Sensitivity, _Visibility, _Style;
};

// A window-level dialog (frames, boxes).
class QOR_PLATFORM_EXPORT QORDlgDialog : public QORDialog
{
  QOR_DECLARE_METACLASS(QORDlgDialog)
public:
  QORDlgDialog(QORDialog* parent, const QORString& name, int style = 0) : QORDialog(parent, name, style) {}
};

class QOR_PLATFORM_EXPORT QORDlgPushItem : public QORDialog
{
  QOR_DECLARE_METACLASS(QORDlgPushItem)
public:
  QORDlgPushItem(QORDialog* parent, const QORString& name, int style = 0);
  virtual ~QORDlgPushItem();
  // The pattern of the notification the item sends when activated (owned by the item).
  QORNotification* GetMenuIActivateNotification() const { return _ActivatePattern; }
  // Host side: the user chose the item. Sends a new activation notification to the item's father; an inactive
  // or hidden item answers E_FAIL and sends nothing.
  long Activate();

private:
  QORNotification* _ActivatePattern;
};

class QOR_PLATFORM_EXPORT QORDlgSeparatorItem : public QORDialog
{
  QOR_DECLARE_METACLASS(QORDlgSeparatorItem)
public:
  QORDlgSeparatorItem(QORDialog* parent, const QORString& name, int style = 0) : QORDialog(parent, name, style) {}
};

class QOR_PLATFORM_EXPORT QORDlgContextualMenu : public QORDialog
{
  QOR_DECLARE_METACLASS(QORDlgContextualMenu)
public:
  QORDlgContextualMenu(QORDialog* parent, const QORString& name, int style = 0) : QORDialog(parent, name, style) {}
  // The visible, sensitive push item named itemName, or null.
  QORDlgPushItem* FindItem(const char* itemName) const;
  void SetScreenPosition(float x, float y)
  {
    _X = x;
    _Y = y;
  }
  float GetScreenX() const { return _X; }
  float GetScreenY() const { return _Y; }

private:
  float _X = 0.f, _Y = 0.f;
};

// The activation notification of menu items.
class QOR_PLATFORM_EXPORT QORMenuActivateNotification : public QORNotification
{
  QOR_DECLARE_METACLASS(QORMenuActivateNotification)
public:
  explicit QORMenuActivateNotification(int lifetime = -1) : QORNotification(lifetime) {}
};

// Message catalogs: files resources/msg/<catalog>.catalog of lines  Key = "text";  (# starts a comment).
// The key is looked up as given and, failing that, without the "<catalog>." prefix. A missing catalog or key
// gives the default text. "/p1".."/p9" in a text are replaced by the parameters.
class QOR_PLATFORM_EXPORT QORMsgCatalog
{
public:
  static QORUnicodeString BuildMessage(const char* catalog, const char* key, const QORUnicodeString* parameters,
                                       int nbParameters, const QORString& defaultText, const char* reserved = nullptr);
  // Forgets loaded catalogs (after a change of the resource folder).
  static void Reset();
};

// Where the host finds its resources (message catalogs under msg/, images under icons/): the folder set here,
// else the QOR_RESOURCES environment setting, else the data folder beside the host library as installed
// (../share/QORSurfacicManipulators from the library's folder; the build tree has the same layout, leading to the
// source tree's resources/), else ./resources.
class QOR_PLATFORM_EXPORT QORResources
{
public:
  static QORString GetFolder();
  static void SetFolder(const QORString& folder);
};

#endif
