#pragma once
// The window side of the shared utility routines: a combo-box adapter for the list helpers, enabling
// a tree of controls, safe focusing, the visibility test of a child window, and owner drawing of
// combo items and grid cells in the program's colours. Main thread only.
#include <QColor>
#include <QStyledItemDelegate>
#include <cstdint>
#include <string>

#include "foundation/LuUnits.h"

class QAbstractItemView;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPainter;
class QRect;
class QWidget;

namespace lu::foundation {

// A QComboBox seen as IComboItems (texts converted at the boundary). A null box has no items.
class TComboBoxAdapter final : public IComboItems {
public:
    explicit TComboBoxAdapter(QComboBox* box) : Box(box) {}
    void Clear() override;
    void Add(const std::string& text) override;
    int Count() const override;
    std::string Item(int position) const override;
    int ItemIndex() const override;
    void SetItemIndex(int position) override;

private:
    QComboBox* Box;
};

// Whether the box shows `value` as it shows it once given (brought to its decimals; a value beyond its
// range shows as the limit, which is not `value`).
bool SpinShows(const QDoubleSpinBox& box, double value);
// What to store back from a spin box that showed `stored`: `stored` itself while the box still shows it
// (nothing entered since), else the box's value. A value shown rounded is not stored back rounded when the
// user changed nothing.
double SpinValueOrStored(const QDoubleSpinBox& box, double stored);

// The list helpers of LuUtils.h on a combo box.
bool SelectComboText(QComboBox* box, const std::string& text, bool force);
void SelectComboTextOr(QComboBox* box, const std::string& text1, const std::string& text2);
void SetComboIndex(QComboBox* box, int index, int fallback);
void FillFFTWindows(QComboBox* box, int index);
void FillFilterNames(QComboBox* box);
// The label shows the unit of the limit quantity selected in the box ("V", "A", "C" or "?").
void SetTestVarUnitLabel(QComboBox* box, QLabel* label);

// Replaces the label's caption by its ASCII transliteration (SpecialCharsToAscii). A null label is
// left alone.
void LabelToAscii(QLabel* label);

// Sets the control's enabled state (a tab widget keeps its own) and that of each child that is not a
// label, descending into group boxes, frames, stacked pages and tab pages. A control the tree's
// disabling found disabled already is left disabled when the tree is enabled again.
void EnableControlTree(QWidget* control, bool enable);
// Focuses the control when it can take the focus; failures are ignored.
void FocusControlSafe(QWidget* edit);
// False when there is no main window, it or the form is minimised, there is no form, or another
// child window of the main window's work area is active and maximised.
bool IsFormVisible(const QWidget* form, const QWidget* mainWindow);

// 0x00BBGGRR <-> QColor.
QColor ToQColor(uint32_t color);
uint32_t FromQColor(const QColor& color);

// Text colour of a combo item: highlighted text when selected; otherwise window text before `limit`
// and blue from `limit` on, grey for either when the control is disabled.
QColor ComboItemTextColor(const QPalette& palette, bool enabled, bool selected, int index, int limit);
// Writes the text one pixel right of and below the rectangle's corner (the background is left).
void DrawComboItem(QPainter& painter, const QWidget* control, const std::string& text, int index,
                   const QRect& rect, bool selected, int limit);
// The box's item text; blue when it names one of the user's graph representations.
void DrawGraphStyleItem(QPainter& painter, const QComboBox* box, int index, const QRect& rect, bool selected);

// The items of a list or of a combo box's list drawn with DrawComboItem: the items from Limit on
// (the user's own) in blue. The background is the style's (the selection highlighted).
class TComboItemDelegate : public QStyledItemDelegate {
public:
    TComboItemDelegate(QWidget* control, int limit)
        : QStyledItemDelegate(control), Limit(limit), Control(control) {}
    int Limit;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QWidget* Control;
};
// Gives the box (or the list) a TComboItemDelegate with this limit, or sets the limit of the one it has.
void SetComboItemLimit(QComboBox* box, int limit);
void SetComboItemLimit(QAbstractItemView* list, int limit);

// The items of a graph representation box drawn with DrawGraphStyleItem.
class TGraphStyleItemDelegate : public QStyledItemDelegate {
public:
    explicit TGraphStyleItemDelegate(QComboBox* box);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QComboBox* Box;
};

// Fill colour of a grid cell: data cells striped (odd rows GridStripeColor, even rows the window
// colour); fixed cells the button face, 32 darker per component in the marked column, or in the
// marked row when markRowToo.
QColor GridCellColor(const QPalette& palette, int col, int row, bool fixedCell, bool markRowToo, int markRow,
                     int markCol);
// Fills one grid cell in GridCellColor and, when drawText, writes its text in the text colour one
// pixel right of and below its corner. Nothing while AppClosing is set.
void DrawGridCell(QPainter& painter, const QPalette& palette, const QRect& rect, const QString& text, int col,
                  int row, bool fixedCell, bool drawText, bool markRowToo, int markRow, int markCol);

// Draws the cells of a table view in the grid style above. The first FixedRows rows and FixedCols
// columns are the fixed cells. Nothing is drawn while AppClosing is set.
class TGridCellDelegate : public QStyledItemDelegate {
public:
    explicit TGridCellDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    int FixedRows = 1;
    int FixedCols = 1;
    int MarkRow = -1;
    int MarkCol = -1;
    bool MarkRowToo = false;
    bool DrawText = true;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace lu::foundation
