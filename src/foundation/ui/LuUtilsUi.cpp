/*
 * Joins the toolkit-free list helpers to Qt widgets and does the program's own enabling and
 * drawing of controls. The combo-box functions wrap the box in a short-lived adapter and call the
 * helper of the same name, with texts converted between Windows-1252 and QString on the way.
 * Enabling a tree leaves marks on the widgets as dynamic properties, which the later enabling
 * reads and removes. The delegates fetch text and state from the model index and leave the colours
 * and the text to free functions that can also be called on their own.
 */
#include "foundation/ui/LuUtilsUi.h"

#include "foundation/GlobalTables.h"
#include "foundation/LimitVocabulary.h"
#include "foundation/LuUnitTexts.h"
#include "foundation/LuUtils.h"
#include "platform/ui/QtText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>

namespace lu::foundation {

using platform::FromWin1252;
using platform::ToWin1252;

// Combo-box adapter -------------------------------------------------------------------------------------

void TComboBoxAdapter::Clear() {
    if (Box) Box->clear();
}

void TComboBoxAdapter::Add(const std::string& text) {
    if (Box) Box->addItem(FromWin1252(text));
}

int TComboBoxAdapter::Count() const {
    return Box ? Box->count() : 0;
}

std::string TComboBoxAdapter::Item(int position) const {
    // A position out of range gives an empty text, the same as an item without text; callers that
    // must tell them apart compare with Count first.
    if (!Box || position < 0 || position >= Box->count()) return {};
    return ToWin1252(Box->itemText(position));
}

int TComboBoxAdapter::ItemIndex() const {
    return Box ? Box->currentIndex() : -1;
}

void TComboBoxAdapter::SetItemIndex(int position) {
    if (!Box) return;
    // Any position outside the list clears the selection: with 5 items, 4 selects the last one,
    // while 5 and -3 both end as -1.
    Box->setCurrentIndex(position >= 0 && position < Box->count() ? position : -1);
}

bool SelectComboText(QComboBox* box, const std::string& text, bool force) {
    if (!box) return false;
    TComboBoxAdapter items(box);
    // The adapter's address selects the overload that takes the item list, so this is no call to
    // itself. The adapter lives only for the call; the helper must not keep the pointer.
    return SelectComboText(&items, text, force);
}

void SelectComboTextOr(QComboBox* box, const std::string& text1, const std::string& text2) {
    if (!box) return;
    TComboBoxAdapter items(box);
    SelectComboTextOr(&items, text1, text2);
}

void SetComboIndex(QComboBox* box, int index, int fallback) {
    if (!box) return;
    TComboBoxAdapter items(box);
    SetComboIndex(&items, index, fallback);
}

void FillFFTWindows(QComboBox* box, int index) {
    if (!box) return;
    TComboBoxAdapter items(box);
    FillFFTWindows(&items, index);
}

void FillFilterNames(QComboBox* box) {
    if (!box) return;
    TComboBoxAdapter items(box);
    FillFilterNames(&items);
}

void SetTestVarUnitLabel(QComboBox* box, QLabel* label) {
    if (!label) return;
    TComboBoxAdapter items(box);
    // A missing box is handed on as a null list, not as an empty adapter, so TestVarUnitText
    // decides what the label shows then.
    label->setText(FromWin1252(TestVarUnitText(box ? &items : nullptr)));
}

void LabelToAscii(QLabel* label) {
    if (!label) return;
    label->setText(FromWin1252(SpecialCharsToAscii(ToWin1252(label->text()))));
}

// Controls ------------------------------------------------------------------------------------------------

namespace {

bool IsContainer(const QWidget* w) {
    // QFrame is a wide net: labels, item views and text edits derive from it, so their inner
    // widgets are visited too. The parent test catches the pages of a stack, which can be plain
    // QWidgets and would otherwise end the descent.
    return qobject_cast<const QGroupBox*>(w) || qobject_cast<const QFrame*>(w) ||
           qobject_cast<const QStackedWidget*>(w) || qobject_cast<const QTabWidget*>(w) ||
           (w->parentWidget() && (qobject_cast<const QStackedWidget*>(w->parentWidget()) ||
                                  qobject_cast<const QTabWidget*>(w->parentWidget())));
}

// A control that was already disabled when its tree was disabled stays disabled when the tree is
// enabled again (a window that disables its controls for a calculation gets back what it had).
const char* const kTreeDisabled = "luTreeDisabled";
const char* const kKeptDisabled = "luKeptDisabled";

// Disabling marks a widget and notes whether it was disabled before; enabling reads the note,
// removes both marks and leaves such a widget disabled. Disabling is not counted: after two calls
// with false, one call with true enables again. A widget without marks is simply enabled.
void SetTreeEnabled(QWidget* w, bool enable) {
    if (!enable) {
        // Only the first disabling takes the note. A second one would find the widget disabled by
        // the first and wrongly keep it so for good.
        if (!w->property(kTreeDisabled).toBool()) {
            w->setProperty(kTreeDisabled, true);
            // WA_ForceDisabled is set only on a widget disabled by itself. isEnabled() would not
            // do: the parent is disabled before its children are visited, so each child would
            // already read as disabled.
            w->setProperty(kKeptDisabled, w->testAttribute(Qt::WA_ForceDisabled));
        }
        w->setEnabled(false);
        return;
    }
    const bool kept = w->property(kTreeDisabled).toBool() && w->property(kKeptDisabled).toBool();
    // An invalid QVariant removes a dynamic property, so the next disabling starts with a fresh
    // note.
    w->setProperty(kTreeDisabled, QVariant());
    w->setProperty(kKeptDisabled, QVariant());
    if (!kept) w->setEnabled(true);
}

void EnableChildren(QWidget* control, bool enable) {
    for (QObject* child : control->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Child windows, such as a dialog owned by the control, keep their state.
        if (!w || w->isWindow()) continue;
        // Labels get no state of their own here, but Qt still greys them when their parent is
        // disabled.
        if (!qobject_cast<QLabel*>(w)) SetTreeEnabled(w, enable);
        if (IsContainer(w)) EnableChildren(w, enable);
    }
}

} // namespace

void EnableControlTree(QWidget* control, bool enable) {
    if (!control) return;
    // Only the control given is spared as a tab widget; one found further down is switched like
    // other children.
    if (!qobject_cast<QTabWidget*>(control)) SetTreeEnabled(control, enable);
    EnableChildren(control, enable);
}

void FocusControlSafe(QWidget* edit) {
    try {
        // isVisible() is also false when a parent is hidden, so a control on a tab page that is
        // not in front is passed over.
        if (edit && edit->isVisible() && edit->isEnabled() && edit->focusPolicy() != Qt::NoFocus) {
            edit->setFocus(Qt::OtherFocusReason);
            edit->update();
        }
    } catch (...) {
    }
}

bool IsFormVisible(const QWidget* form, const QWidget* mainWindow) {
    if (!mainWindow || mainWindow->isMinimized() || !form || form->isMinimized()) return false;
    for (const QMdiArea* area : mainWindow->findChildren<QMdiArea*>()) {
        const QMdiSubWindow* active = area->activeSubWindow();
        // The active window does not hide the form when it is the form itself, holds it as its
        // widget or contains it deeper down; so the form may be given as the sub-window or as its
        // content.
        if (active && active->isMaximized() && active != form && active->widget() != form &&
            !active->isAncestorOf(form))
            return false;
    }
    return true;
}

// Drawing -------------------------------------------------------------------------------------------------

QColor ToQColor(uint32_t color) {
    // The lowest byte is red: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
    // ignored, and FromQColor leaves it zero, dropping any alpha.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

uint32_t FromQColor(const QColor& color) {
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

QColor ComboItemTextColor(const QPalette& palette, bool enabled, bool selected, int index, int limit) {
    // Selection is tested before the enabled state, so a selected item of a disabled control still
    // gets a colour that suits the highlight behind it.
    if (selected) return palette.color(QPalette::Active, QPalette::HighlightedText);
    if (!enabled) return QColor(Qt::gray);
    return index < limit ? palette.color(QPalette::Active, QPalette::WindowText) : QColor(Qt::blue);
}

void DrawComboItem(QPainter& painter, const QWidget* control, const std::string& text, int index,
                   const QRect& rect, bool selected, int limit) {
    // Without a control the application's default palette is used and the item counts as enabled.
    const QPalette palette = control ? control->palette() : QPalette();
    const bool enabled = control ? control->isEnabled() : true;
    // The painter is shared with the items drawn next, so the pen must not outlive this call.
    painter.save();
    painter.setPen(ComboItemTextColor(palette, enabled, selected, index, limit));
    painter.drawText(rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, FromWin1252(text));
    painter.restore();
}

void DrawGraphStyleItem(QPainter& painter, const QComboBox* box, int index, const QRect& rect,
                        bool selected) {
    const QString text = (box && index >= 0 && index < box->count()) ? box->itemText(index) : QString();
    const QPalette palette = box ? box->palette() : QPalette();
    QColor color;
    if (selected)
        color = palette.color(QPalette::Active, QPalette::HighlightedText);
    else if (IsUserRepresentationName(ToWin1252(text)))
        color = QColor(Qt::blue);
    else
        color = palette.color(QPalette::Active, QPalette::WindowText);
    painter.save();
    painter.setPen(color);
    painter.drawText(rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}

QColor GridCellColor(const QPalette& palette, int col, int row, bool fixedCell, bool markRowToo, int markRow,
                     int markCol) {
    if (!fixedCell) {
        // The parity counts the fixed rows too: with one fixed row the first data row is row 1 and
        // gets the stripe.
        return (row % 2 != 0) ? ToQColor(SharedOptions().GridStripeColor)
                              : palette.color(QPalette::Active, QPalette::Base);
    }
    QColor face = palette.color(QPalette::Active, QPalette::Button);
    // A component of 240 becomes 208, and one of 20 stops at 0. A mark of -1 matches no cell, so
    // nothing is darkened.
    if (col == markCol || (markRowToo && row == markRow))
        face = QColor(std::max(face.red() - 32, 0), std::max(face.green() - 32, 0),
                      std::max(face.blue() - 32, 0));
    return face;
}

void DrawGridCell(QPainter& painter, const QPalette& palette, const QRect& rect, const QString& text, int col,
                  int row, bool fixedCell, bool drawText, bool markRowToo, int markRow, int markCol) {
    if (AppClosing) return;
    painter.save();
    painter.fillRect(rect, GridCellColor(palette, col, row, fixedCell, markRowToo, markRow, markCol));
    if (drawText) {
        painter.setPen(palette.color(QPalette::Active, QPalette::Text));
        painter.drawText(rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    }
    painter.restore();
}

void TGridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    if (!painter || !index.isValid()) return;
    const int row = index.row();
    const int col = index.column();
    // The base class's painting is not called, so a selected cell looks like its neighbours. A
    // cell is fixed when either its row or its column lies in the fixed part.
    DrawGridCell(*painter, option.palette, option.rect, index.data(Qt::DisplayRole).toString(), col, row,
                 row < FixedRows || col < FixedCols, DrawText, MarkRowToo, MarkRow, MarkCol);
}

namespace {

// The style's item background (the selection highlighted) of an initialised option, without the text.
void PaintItemBackground(QPainter* painter, QStyleOptionViewItem plain) {
    const QWidget* widget = plain.widget;
    plain.text.clear();
    // Text and flag are removed from a copy of the option, so the style draws the background only
    // and the caller's coloured text is not drawn over a second one.
    plain.features &= ~QStyleOptionViewItem::HasDisplay;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
}

} // namespace

void TComboItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    if (!painter || !index.isValid()) return;
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    PaintItemBackground(painter, plain);
    DrawComboItem(*painter, Control, ToWin1252(index.data(Qt::DisplayRole).toString()), index.row(),
                  option.rect, (option.state & QStyle::State_Selected) != 0, Limit);
}

void SetComboItemLimit(QComboBox* box, int limit) {
    if (!box) return;
    // The class has no Q_OBJECT, so qobject_cast could not tell it from its base; hence
    // dynamic_cast. A new delegate gets the box as its parent, which frees it, since setting a
    // delegate does not pass ownership.
    if (auto* own = dynamic_cast<TComboItemDelegate*>(box->itemDelegate()))
        own->Limit = limit;
    else
        box->setItemDelegate(new TComboItemDelegate(box, limit));
}

void SetComboItemLimit(QAbstractItemView* list, int limit) {
    if (!list) return;
    if (auto* own = dynamic_cast<TComboItemDelegate*>(list->itemDelegate()))
        own->Limit = limit;
    else
        list->setItemDelegate(new TComboItemDelegate(list, limit));
}

// The box is also the parent, so the delegate is destroyed with it and Box does not dangle.
TGraphStyleItemDelegate::TGraphStyleItemDelegate(QComboBox* box) : QStyledItemDelegate(box), Box(box) {}

void TGraphStyleItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    if (!painter || !index.isValid()) return;
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    PaintItemBackground(painter, plain);
    DrawGraphStyleItem(*painter, Box, index.row(), option.rect, (option.state & QStyle::State_Selected) != 0);
}

bool SpinShows(const QDoubleSpinBox& box, double value) {
    // Written as a negated range test so that a NaN, which fails every comparison, is also
    // answered with false.
    if (!(value >= box.minimum() && value <= box.maximum())) return false;
    // The box rounds a value it is given to its decimals as this text does.
    return box.value() == QString::number(value, 'f', box.decimals()).toDouble();
}

double SpinValueOrStored(const QDoubleSpinBox& box, double stored) {
    // With two decimals, a stored 1.23456 shows as 1.23 and comes back as 1.23456; once the box
    // shows 1.24, 1.24 is returned.
    return SpinShows(box, stored) ? stored : box.value();
}

} // namespace lu::foundation
