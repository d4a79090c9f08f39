#ifndef QORContextMenuPresenter_h
#define QORContextMenuPresenter_h

// How the host shows an open contextual menu: a column of rows at the click point, kept inside the support, drawn
// as a viewer decoration over the scene. The rows are laid out again from the menu's children each time they are
// asked for, so an item that ends while the menu is open simply disappears from it.
// Shown rows: the children not ending whose visibility is Shown; separators are thin rows; an inactive item
// (sensitivity 16) is drawn greyed and cannot be chosen.

#include "visu/QORViewer.h"
#include <vector>

class QORDialog;
class QORDlgContextualMenu;

class QOR_PLATFORM_EXPORT QORContextMenuPresenter : public QORViewerDecoration
{
public:
  struct Row
  {
    QORDialog* Item;
    float X, Y, Width, Height; // support pixels, y downwards
    unsigned char Separator;
    unsigned char Active; // a push item that can be chosen
  };

  QORContextMenuPresenter();
  virtual ~QORContextMenuPresenter();
  QORContextMenuPresenter(const QORContextMenuPresenter&) = delete;
  QORContextMenuPresenter& operator=(const QORContextMenuPresenter&) = delete;

  // menu is not owned: the caller keeps it alive while it is shown. The support size keeps the menu on screen.
  // The rows, their text and padding follow the support's display scale factor (refused when zero, negative or
  // not finite), as the render's text does.
  void Show(QORDlgContextualMenu* menu, int supportWidth, int supportHeight, float displayScaleFactor = 1.f);
  void Hide();
  QORDlgContextualMenu* GetMenu() const { return _Menu; }

  // The rows as the menu stands now.
  std::vector<Row> GetRows() const;
  void GetRows(std::vector<Row>& rows) const;
  // The row item under a pixel (separators included), or null.
  QORDialog* ItemAt(float x, float y) const;
  // The row under the pointer is drawn highlighted.
  void SetPointer(float x, float y)
  {
    _PointerX = x;
    _PointerY = y;
  }

  void DrawDecoration(QORRender& render) override;

private:
  QORDlgContextualMenu* _Menu; // not owned
  int _SupportWidth, _SupportHeight;
  float _Scale;
  float _PointerX, _PointerY;
  std::vector<Row> _Rows; // the frame's layout, kept so that drawing allocates nothing after the first frame
};

#endif
