#include "foundation/ui/LuUtilsUi.h"

#include "foundation/GlobalTables.h"
#include "foundation/LimitVocabulary.h"
#include "foundation/LuUnitTexts.h"
#include "foundation/LuUtils.h"
#include "platform/ui/QtText.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStackedWidget>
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
    if (!Box || position < 0 || position >= Box->count()) return {};
    return ToWin1252(Box->itemText(position));
}

int TComboBoxAdapter::ItemIndex() const {
    return Box ? Box->currentIndex() : -1;
}

void TComboBoxAdapter::SetItemIndex(int position) {
    if (!Box) return;
    Box->setCurrentIndex(position >= 0 && position < Box->count() ? position : -1);
}

bool SelectComboText(QComboBox* box, const std::string& text, bool force) {
    if (!box) return false;
    TComboBoxAdapter items(box);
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
    label->setText(FromWin1252(TestVarUnitText(box ? &items : nullptr)));
}

void LabelToAscii(QLabel* label) {
    if (!label) return;
    label->setText(FromWin1252(SpecialCharsToAscii(ToWin1252(label->text()))));
}

// Controls ------------------------------------------------------------------------------------------------

namespace {

bool IsContainer(const QWidget* w) {
    return qobject_cast<const QGroupBox*>(w) || qobject_cast<const QFrame*>(w) ||
           qobject_cast<const QStackedWidget*>(w) || qobject_cast<const QTabWidget*>(w) ||
           (w->parentWidget() && (qobject_cast<const QStackedWidget*>(w->parentWidget()) ||
                                  qobject_cast<const QTabWidget*>(w->parentWidget())));
}

void EnableChildren(QWidget* control, bool enable) {
    for (QObject* child : control->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) continue;
        if (!qobject_cast<QLabel*>(w)) w->setEnabled(enable);
        if (IsContainer(w)) EnableChildren(w, enable);
    }
}

} // namespace

void EnableControlTree(QWidget* control, bool enable) {
    if (!control) return;
    if (!qobject_cast<QTabWidget*>(control)) control->setEnabled(enable);
    EnableChildren(control, enable);
}

void FocusControlSafe(QWidget* edit) {
    try {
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
        if (active && active->isMaximized() && active != form && active->widget() != form &&
            !active->isAncestorOf(form))
            return false;
    }
    return true;
}

// Drawing -------------------------------------------------------------------------------------------------

QColor ToQColor(uint32_t color) {
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

uint32_t FromQColor(const QColor& color) {
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

QColor ComboItemTextColor(const QPalette& palette, bool enabled, bool selected, int index, int limit) {
    if (selected) return palette.color(QPalette::Active, QPalette::HighlightedText);
    if (!enabled) return QColor(Qt::gray);
    return index < limit ? palette.color(QPalette::Active, QPalette::WindowText) : QColor(Qt::blue);
}

void DrawComboItem(QPainter& painter, const QWidget* control, const std::string& text, int index,
                   const QRect& rect, bool selected, int limit) {
    const QPalette palette = control ? control->palette() : QPalette();
    const bool enabled = control ? control->isEnabled() : true;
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
    else if (IsBuiltInRepresentationName(ToWin1252(text)))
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
        return (row % 2 != 0) ? ToQColor(SharedOptions().GridStripeColor)
                              : palette.color(QPalette::Active, QPalette::Base);
    }
    QColor face = palette.color(QPalette::Active, QPalette::Button);
    if (col == markCol || (markRowToo && row == markRow))
        face = QColor(std::max(face.red() - 32, 0), std::max(face.green() - 32, 0),
                      std::max(face.blue() - 32, 0));
    return face;
}

void TGridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    if (AppClosing || !painter || !index.isValid()) return;
    const int row = index.row();
    const int col = index.column();
    const bool fixed = row < FixedRows || col < FixedCols;
    const QPalette& palette = option.palette;
    painter->save();
    painter->fillRect(option.rect, GridCellColor(palette, col, row, fixed, MarkRowToo, MarkRow, MarkCol));
    if (DrawText) {
        painter->setPen(palette.color(QPalette::Active, QPalette::Text));
        painter->drawText(option.rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data(Qt::DisplayRole).toString());
    }
    painter->restore();
}

} // namespace lu::foundation
