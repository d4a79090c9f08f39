/*
 * Lays out an open contextual menu as rows, answers which row lies under a pixel, and draws the
 * rows over the scene. Show stores the menu, support size and scale that later calls work from,
 * and Hide drops the menu, after which there are no rows. GetRows does the whole layout; ItemAt
 * and DrawDecoration both go through it, so what is hit and what is drawn follow the same
 * geometry. The menu pointer is not owned, so Hide must come before the menu is deleted.
 */
#include "interaction/QORContextMenuPresenter.h"
#include "dialogs/QORDialogs.h"
#include "visu/QORRender.h"
#include <algorithm>
#include <cmath>

namespace
{
const float ItemHeight = 20.f;
const float SeparatorHeight = 7.f;
const float Padding = 10.f;
const float MinWidth = 120.f;

const unsigned int BackgroundRGBA = 0xFAFAFAF5u;
const unsigned int FrameRGBA = 0x6A6A6AFFu;
const unsigned int HighlightRGBA = 0xCFE0F7FFu;
const unsigned int TextRGBA = 0x161616FFu;
const unsigned int InactiveTextRGBA = 0x9A9A9AFFu;
const unsigned int SeparatorRGBA = 0xC4C4C4FFu;

QORUnicodeString Title(const QORDialog* item)
{
  // An item whose title was never set still shows something to choose by.
  return item->GetTitle() == "" ? QORUnicodeString(item->GetName()) : item->GetTitle();
}

float TextWidth(const QORUnicodeString& text, float scale)
{
  QORCharacterFont font(QORCharacterFont().GetPixelHeight() * scale);
  float width = 0.f, height = 0.f, third = 0.f;
  font.GetStringSize(text, width, height, third, 0);
  // An unusable measure falls back to 7 pixels per character, scaled: 10 characters at scale 2
  // give 140.
  return std::isfinite(width) && width > 0.f ? width : 7.f * scale * static_cast<float>(text.GetLengthInChar());
}
} // namespace

// The pointer starts at (-1, -1), outside the rows of a menu clamped to its support, so nothing is
// highlighted before SetPointer.
QORContextMenuPresenter::QORContextMenuPresenter()
  : _Menu(nullptr), _SupportWidth(0), _SupportHeight(0), _Scale(1.f), _PointerX(-1.f), _PointerY(-1.f)
{
}

QORContextMenuPresenter::~QORContextMenuPresenter() = default;

void QORContextMenuPresenter::Show(QORDlgContextualMenu* menu, int supportWidth, int supportHeight,
                                   float displayScaleFactor)
{
  _Menu = menu;
  _Scale = displayScaleFactor > 0.f && std::isfinite(displayScaleFactor) ? displayScaleFactor : 1.f;
  _SupportWidth = supportWidth;
  _SupportHeight = supportHeight;
}

void QORContextMenuPresenter::Hide() { _Menu = nullptr; }

std::vector<QORContextMenuPresenter::Row> QORContextMenuPresenter::GetRows() const
{
  std::vector<Row> rows;
  GetRows(rows);
  return rows;
}

void QORContextMenuPresenter::GetRows(std::vector<Row>& rows) const
{
  rows.clear();
  if (!_Menu) return;
  const float s = _Scale;
  float width = MinWidth * s, height = 0.f;
  for (int i = 0; i < _Menu->GetChildCount(); i++)
  {
    QORDialog* child = _Menu->GetChildFromChildNumber(i);
    // Only exactly Shown passes, so a Dropped child gets no row either.
    if (!child || child->IsDestructionRequested() || child->GetVisibility() != QORDialog::Shown) continue;
    Row row;
    row.Item = child;
    row.Separator = child->IsAKindOf(QORDlgSeparatorItem::MetaObject());
    row.Active = !row.Separator && child->IsAKindOf(QORDlgPushItem::MetaObject()) &&
                 child->GetSensitivity() != QORDialog::Inactive;
    row.Height = (row.Separator ? SeparatorHeight : ItemHeight) * s;
    // The widest text plus padding on both sides sets the common width: at scale 1, a 150 pixel
    // text gives 170, while an 80 pixel one leaves the minimum of 120.
    if (!row.Separator) width = std::max(width, TextWidth(Title(child), s) + 2.f * Padding * s);
    // Placement waits for the second loop, since the clamping needs the final width and total
    // height.
    row.X = row.Y = row.Width = 0.f;
    height += row.Height;
    rows.push_back(row);
  }
  // Opened at the click point, pushed back inside the support when it would overflow.
  float x = _Menu->GetScreenX(), y = _Menu->GetScreenY();
  if (!std::isfinite(x)) x = 0.f;
  if (!std::isfinite(y)) y = 0.f;
  // With a support 800 wide and a menu 170 wide, a click at 700 opens at 630. A menu larger than
  // the support starts at 0 and overflows the far edge; a size of zero or less turns the clamping
  // off.
  if (_SupportWidth > 0) x = std::max(0.f, std::min(x, static_cast<float>(_SupportWidth) - width));
  if (_SupportHeight > 0) y = std::max(0.f, std::min(y, static_cast<float>(_SupportHeight) - height));
  for (Row& row : rows)
  {
    row.X = x;
    row.Y = y;
    row.Width = width;
    y += row.Height;
  }
}

QORDialog* QORContextMenuPresenter::ItemAt(float x, float y) const
{
  if (!std::isfinite(x) || !std::isfinite(y)) return nullptr;
  // Bounds are half-open, so a pixel on the edge between two rows belongs to the lower one.
  // Inactive items are returned too: the caller must check before activating.
  for (const Row& row : GetRows())
    if (x >= row.X && x < row.X + row.Width && y >= row.Y && y < row.Y + row.Height) return row.Item;
  return nullptr;
}

void QORContextMenuPresenter::DrawDecoration(QORRender& render)
{
  if (!_Menu || render.IsPicking()) return;
  std::vector<Row>& rows = _Rows;
  GetRows(rows);
  if (rows.empty()) return;
  const Row& first = rows.front();
  const Row& last = rows.back();
  float height = last.Y + last.Height - first.Y;
  render.DrawScreenRectangle(first.X, first.Y, first.Width, height, BackgroundRGBA, 1);
  for (const Row& row : rows)
  {
    if (row.Separator)
    {
      render.DrawScreenRectangle(row.X + 4.f * _Scale, row.Y + row.Height / 2.f, row.Width - 8.f * _Scale, _Scale,
                                 SeparatorRGBA, 1);
      continue;
    }
    unsigned char under =
      _PointerX >= row.X && _PointerX < row.X + row.Width && _PointerY >= row.Y && _PointerY < row.Y + row.Height;
    if (under && row.Active) render.DrawScreenRectangle(row.X, row.Y, row.Width, row.Height, HighlightRGBA, 1);
    render.DrawScreenText(row.X + Padding * _Scale, row.Y + 3.f * _Scale, Title(row.Item),
                          row.Active ? TextRGBA : InactiveTextRGBA);
  }
  // Drawn last, so that the full-width highlight does not cover the frame.
  render.DrawScreenRectangle(first.X, first.Y, first.Width, height, FrameRGBA, 0);
}
