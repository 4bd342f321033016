/*
 * Runs the modal dialog that edits the look, axes, units and display options of one graph, or the
 * styles of a setup list. Model.Form carries the values: PushForm writes it into the widgets,
 * PullForm reads them back, and the model reaches both through callbacks set in the constructor.
 * Loading silences handlers while widgets are filled, and UpdateVCL derives which controls are
 * enabled. Each opening goes through Reload. OK goes through Model.Ok, whose callback leads to
 * ApplyGraphProperties, where the graph takes the new setup and its traces are rebuilt if their
 * points changed.
 */
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/TeeGraphWin.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/LuException.h"
#include "foundation/LuGuards.h"
#include "foundation/LuFolders.h"
#include "foundation/LuMessages.h"
#include "foundation/RefElectrodes.h"
#include "foundation/UserSettings.h"
#include "foundation/LuUnits.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ChartCommandIds.h"
#include "graphs/windows/ScreenRatio.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartMarkers.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/MessageBoxService.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::graphs {

namespace {

using platform::FromWin1252;
using platform::ToWin1252;

// These three tables share one index, the page number. The constructor adds the pages to the stack
// in the same order, so an entry moved here must move in all three tables and in the constructor.
const char* const kPanelNames[6] = {"pnlTraces", "pnlAxes", "pnlUnits", "pnlGraph", "pnlTest", "pnlOptions"};
const char* const kPanelCaptions[6] = {"Traces", "Axes", "Units", "Graph", "Test", "Options"};
const char* const kPageNames[6] = {"PageTraces", "PageAxes", "PageUnits",
                                   "PageGraph",  "PageTest", "PageOptions"};

// The colours the colour boxes offer ($00BBGGRR); another stored colour is added as "Custom".
struct TNamedColor {
    // Red is in the low byte, so 0x000080 is Maroon and 0x800000 is Navy, the reverse of the usual
    // web order.
    uint32_t Color;
    const char* Name;
};
const TNamedColor kColors[] = {
    {0x000000, "Black"},  {0x000080, "Maroon"},  {0x008000, "Green"}, {0x008080, "Olive"},
    {0x800000, "Navy"},   {0x800080, "Purple"},  {0x808000, "Teal"},  {0x808080, "Gray"},
    {0xC0C0C0, "Silver"}, {0x0000FF, "Red"},     {0x00FF00, "Lime"},  {0x00FFFF, "Yellow"},
    {0xFF0000, "Blue"},   {0xFF00FF, "Fuchsia"}, {0xFFFF00, "Aqua"},  {0xFFFFFF, "White"},
};

QIcon ColorIcon(uint32_t color) {
    QPixmap pm(14, 14);
    pm.fill(ColorFromStored(color));
    QPainter p(&pm);
    p.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom edges at x + width and y + height, so a size of
    // 13 puts them on pixel 13, the last of the 14.
    p.drawRect(0, 0, 13, 13);
    return QIcon(pm);
}

// Each item carries its colour in the item data, which SetComboColor searches and ComboColor
// returns. The name is only shown to the user, so renaming an entry does not affect stored setups.
QComboBox* NewColorCombo(const char* name) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    for (const TNamedColor& c : kColors)
        box->addItem(ColorIcon(c.Color), QString::fromLatin1(c.Name), QVariant::fromValue<uint>(c.Color));
    return box;
}

// Selects the item that has this colour and adds a Custom item when none has it. Added items stay
// in the box, so the same unlisted colour is found next time instead of being added again; two
// different ones give two entries called Custom.
void SetComboColor(QComboBox* box, uint32_t color) {
    // The table holds just the three colour bytes, so the top byte is dropped before the search:
    // 0xFF0000FF becomes 0x0000FF and finds Red.
    color &= 0x00FFFFFF;
    int i = box->findData(QVariant::fromValue<uint>(color));
    if (i < 0) {
        box->addItem(ColorIcon(color), QStringLiteral("Custom"), QVariant::fromValue<uint>(color));
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

uint32_t ComboColor(const QComboBox* box) {
    // A box with no selection reads as 0, the same value as Black.
    return box->currentIndex() < 0 ? 0 : box->currentData().toUInt();
}

// Pen-style items drawn as a line sample in the colour of the paired colour box.
class TPenStyleDelegate : public QStyledItemDelegate {
public:
    // The owner is both the QObject parent of the delegate and the widget whose enabled state
    // decides how a sample is drawn. The colour box is read at each paint, so the open list
    // follows a colour change without being refilled.
    TPenStyleDelegate(QComboBox* owner, QComboBox* colorBox)
        : QStyledItemDelegate(owner), Owner(owner), ColorBox(colorBox) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // An exception must not escape from paint into Qt's event handling, so a failure draws a
        // word in place of the line sample.
        try {
            const bool selected = option.state & QStyle::State_Selected;
            const QColor background = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
            const QColor color = ColorBox ? ColorFromStored(ComboColor(ColorBox)) : QColor(Qt::black);
            // Row 5 is passed as the special last item. ShowPenStyleSamples finds that item by
            // count() - 1 instead, so the two agree as long as the box holds six entries.
            DrawPenStyleItem(*painter, option.rect, index.row(), index.row() == 5, color, 1, background,
                             !Owner->isEnabled());
        } catch (...) {
            painter->drawText(option.rect, QStringLiteral("error"));
        }
    }
    // At least 120 by 18 pixels, so that a line pattern has room to repeat even where the item's
    // own text is short.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(120, 18));
    }

private:
    QComboBox* Owner;
    QComboBox* ColorBox;
};

// The line sample of a pen style in a colour, shown by the closed box (the open list draws its items
// itself). A colour that would not show on the box is drawn in black, or white for black.
QIcon PenStyleIcon(int code, bool lastItem, const QColor& color, const QColor& background) {
    QPixmap pm(32, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QColor c = color;
    if (c.rgb() == background.rgb()) c = c.rgb() == QColor(Qt::black).rgb() ? Qt::white : Qt::black;
    QPen pen(c);
    pen.setWidth(1);
    // The last entry goes through SetPenStyleCodeOnPen with the fixed code 5, whatever its index;
    // the other entries map directly to a Qt pen style.
    if (lastItem)
        SetPenStyleCodeOnPen(5, pen);
    else
        pen.setStyle(QtPenStyleOfCode(code));
    p.setPen(pen);
    p.drawLine(2, 8, 30, 8);
    return QIcon(pm);
}

// Redraws the icon of each item in the current colour of the paired box. The icons are fixed
// pictures and do not follow a colour change by themselves, so UpdateVCL calls this for the line,
// origin and grid boxes.
void ShowPenStyleSamples(QComboBox* box, const QComboBox* colorBox) {
    const QColor color = ColorFromStored(ComboColor(colorBox));
    const QColor background = box->palette().color(QPalette::Button);
    box->setIconSize(QSize(32, 16));
    for (int i = 0; i < box->count(); ++i)
        box->setItemIcon(i, PenStyleIcon(i, i == box->count() - 1, color, background));
}

// A marker drawn with the chart's own shapes.
QPixmap MarkerPixmap(int item, const QColor& color) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    // An item outside the table, such as the -1 of a box with no selection, falls back to entry 0
    // instead of indexing out of bounds.
    const auto& e = MarkerTable()[static_cast<size_t>(item >= 0 && item < kMarkerEntries ? item : 0)];
    QCPPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A shape of size 9 centred on 8, 8 covers about 3.5 to 12.5 and so stays inside the 16 by 16
    // pixmap, with room for the pen.
    QCPScatterStyle style = MarkerScatterStyle(e.Code, e.Hollow, color, 9);
    style.applyTo(&p, QPen(color));
    style.drawShape(&p, 8, 8);
    return pm;
}

// Paints a marker entry as its symbol, in the current colour of the paired box, followed by its
// name. Symbol and name both come from MarkerTable by row number and not from the item's text, so
// the box must keep the order of the table.
class TMarkerDelegate : public QStyledItemDelegate {
public:
    TMarkerDelegate(QComboBox* owner, QComboBox* colorBox)
        : QStyledItemDelegate(owner), Owner(owner), ColorBox(colorBox) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        try {
            if (index.row() < 0) return;
            const bool selected = option.state & QStyle::State_Selected;
            painter->save();
            painter->fillRect(option.rect,
                              option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
            const int item = index.row() < kMarkerEntries ? index.row() : 0;
            // The 16-pixel symbol is centred in the row: in a row 20 pixels high it starts 2
            // pixels down. It covers columns 1 to 16, and the text below starts at 19 to stay
            // clear of it.
            painter->drawPixmap(option.rect.left() + 1, option.rect.top() + (option.rect.height() - 16) / 2,
                                MarkerPixmap(item, ColorFromStored(ComboColor(ColorBox))));
            // A disabled box takes precedence over the selection here, so its text is grey even on
            // the highlighted row.
            painter->setPen(!Owner->isEnabled() ? QColor(172, 168, 153)
                                                : option.palette.color(selected ? QPalette::HighlightedText
                                                                                : QPalette::WindowText));
            painter->drawText(option.rect.adjusted(19, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              QString::fromLatin1(MarkerTable()[static_cast<size_t>(item)].Name));
            painter->restore();
        } catch (...) {
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(130, 18));
    }

private:
    QComboBox* Owner;
    QComboBox* ColorBox;
};

// Graph styles: the default one marked " *", the user's in blue.
class TStyleDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the dialog's model and asks it at each paint. A row must therefore be
    // the index of the same style in Model.Styles, which ShowStyles ensures by filling the box in
    // that order.
    TStyleDelegate(QComboBox* owner, const TGraphPropertiesModel& model)
        : QStyledItemDelegate(owner), Owner(owner), Model(model) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        QColor text = option.palette.color(QPalette::WindowText);
        // The first match decides: the highlight colour for the selected row, then blue for a
        // user's style, then grey. A user's style therefore stays blue when the box is disabled.
        if (selected)
            text = option.palette.color(QPalette::HighlightedText);
        else if (!Model.StyleIsPredefined(index.row()))
            text = Qt::blue;
        else if (!Owner->isEnabled())
            text = QColor(172, 168, 153);
        painter->setPen(text);
        painter->drawText(option.rect.adjusted(1, 1, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          FromWin1252(Model.StyleItemText(index.row())));
        painter->restore();
    }

private:
    QComboBox* Owner;
    const TGraphPropertiesModel& Model;
};

QCheckBox* NewCheck(const char* name, const char* text) {
    auto* b = new QCheckBox(QString::fromLatin1(text));
    b->setObjectName(name);
    return b;
}

// The range also limits values set from code. A stored font size of 24 in a 6 to 20 field is shown
// as 20, and PullForm then reads 20 back.
QSpinBox* NewSpin(const char* name, int low, int high) {
    auto* s = new QSpinBox;
    s->setObjectName(name);
    s->setRange(low, high);
    return s;
}

QComboBox* NewCombo(const char* name, const std::vector<std::string>& items = {}) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    for (const std::string& item : items)
        box->addItem(FromWin1252(item));
    return box;
}

// An index outside the box clears the selection instead of picking some item. PullForm then reads
// -1, so a form value of -1 survives a round trip through the dialog.
void SetComboItem(QComboBox* box, int item) {
    box->setCurrentIndex(item >= 0 && item < box->count() ? item : -1);
}

// Offers the reference electrodes as the list holds them now: it grows with the electrodes met in data
// files, and those are drawn in blue.
void OfferRefElectrodes(QComboBox* box) {
    const int count = foundation::RefElectrodeCount();
    // The count is compared first and then each name. An unchanged list is left alone and so keeps
    // its selection, which a refill would lose.
    bool same = box->count() == count;
    for (int i = 0; same && i < count; ++i)
        same = box->itemText(i) == FromWin1252(foundation::GetRefElectrodeName(i));
    if (same) return;
    // Clearing a box and adding its first item both change the current index. With signals blocked
    // neither reaches a handler; PushForm selects the right item afterwards and sets the voltage
    // label itself.
    const QSignalBlocker quiet(box);
    box->clear();
    for (int i = 0; i < count; ++i) {
        box->addItem(FromWin1252(foundation::GetRefElectrodeName(i)));
        if (i >= foundation::kRefSSCE + 1) box->setItemData(i, QColor(Qt::blue), Qt::ForegroundRole);
    }
    foundation::SetComboItemLimit(box, foundation::kRefSSCE + 1);
}

// The selected text, or an empty string with no selection. The form keeps fonts and the monitor
// format by name and not by index, because the position of a name depends on the fonts and formats
// offered.
std::string ComboText(const QComboBox* box) {
    return box->currentIndex() < 0 ? std::string() : ToWin1252(box->currentText());
}

// Whether the system draws the name with a face: a family of its own, or one it substitutes for it
// (an alias), not merely its general fallback.
bool FontHasFace(const std::string& name) {
    if (name.empty()) return false;
    const QString family = FromWin1252(name);
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive)) return true;
    if (!QFont::substitutes(family).isEmpty()) return true;
    const QString drawn = QFontInfo(QFont(family)).family();
    // An invented name shows which family the system falls back to. A font drawn with that same
    // family counts as having no face, unless the family list or the substitutes above have
    // already matched it.
    const QString fallback = QFontInfo(QFont(QStringLiteral("#no face#"))).family();
    return !drawn.isEmpty() && drawn != fallback;
}

// Prints the value in scientific notation with the given number of decimals, then cuts the zeros
// that add nothing. With 7 decimals, 1500 prints as 1.5000000e+03 and becomes 1.5e+03, while 2
// prints as 2.0000000e+00, loses its zeros and then the bare point, and becomes 2e+00. A text
// without an exponent, such as inf, is returned as printed.
std::string FormatScaleValue(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits, value);
    std::string s = text;
    const size_t e = s.find('e');
    if (e != std::string::npos) { // trailing zeros of the mantissa trimmed
        std::string mantissa = s.substr(0, e);
        // Zeros are trimmed only after a decimal point. Without this test a mantissa of plain 0
        // would be emptied.
        if (mantissa.find('.') != std::string::npos) {
            while (!mantissa.empty() && mantissa.back() == '0')
                mantissa.pop_back();
            if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
        }
        s = mantissa + s.substr(e);
    }
    return s;
}

// A comma is read as a decimal point, so 1,5 and 1.5 both give 1.5. Text that is not a finite
// number gives 0, as does an empty field; 1,234.5 also gives 0, because it turns into 1.234.5.
double EditValue(const QLineEdit* edit) {
    QString t = edit->text().trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

} // namespace

// ---- construction -------------------------------------------------------------------------------------

TGraphPropertiesWin::TGraphPropertiesWin(QWidget* parent) : QDialog(parent) {
    setObjectName("GraphPropertiesWin");
    setWindowTitle(QString::fromLatin1(kGraphPropertiesCaption));
    setModal(true);
    // The list must be ready before the pages are built, since the three font boxes are filled
    // from it. PushForm later passes it to ShownFontName to match stored names.
    for (const QString& f : QFontDatabase::families())
        FontFamilies.push_back(ToWin1252(f));

    auto* root = new QVBoxLayout(this);
    root->addWidget(BuildStyleArea());
    auto* middle = new QHBoxLayout;
    auto* selector = new QVBoxLayout;
    for (int i = 0; i < 6; ++i) {
        auto* panel = new QPushButton(QString::fromLatin1(kPanelCaptions[i]));
        panel->setObjectName(kPanelNames[i]);
        panel->setCheckable(true);
        panel->setMinimumSize(90, 36);
        // A checkable button has already toggled itself when clicked arrives. SelectPage sets the
        // checked state of all six again, so a click on the chosen button does not leave it
        // unchecked.
        connect(panel, &QPushButton::clicked, this, [this, i] { SelectPage(i); });
        Panels[static_cast<size_t>(i)] = panel;
        selector->addWidget(panel);
    }
    selector->addStretch();
    middle->addLayout(selector);
    Pages = new QStackedWidget;
    Pages->setObjectName("PageControl");
    // A page number is a position in this stack: 0 traces, 1 axes, 2 units, 3 graph, 4 test, 5
    // options. SelectPage, Reload and OkClicked use these numbers directly, so the order of the
    // calls is part of the code's meaning.
    Pages->addWidget(BuildTracesPage());
    Pages->addWidget(BuildAxesPage());
    Pages->addWidget(BuildUnitsPage());
    Pages->addWidget(BuildGraphPage());
    // An empty page whose button is hidden below. It holds position 4, so that the options page
    // keeps number 5.
    auto* test = new QWidget;
    test->setObjectName(kPageNames[4]);
    Pages->addWidget(test);
    Pages->addWidget(BuildOptionsPage());
    middle->addWidget(Pages, 1);
    root->addLayout(middle, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    bOK = new QPushButton("&OK");
    bOK->setObjectName("bOK");
    bOK->setDefault(true);
    bCancel = new QPushButton("&Cancel");
    bCancel->setObjectName("bCancel");
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    root->addLayout(buttons);
    connect(bOK, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(bCancel, &QPushButton::clicked, this, [this] { reject(); });

    // the process lists, the units and the monitor format are filled once
    Panels[4]->setVisible(false);
    SelectPage(0);
    PageControlAxes->setCurrentIndex(0);

    // Set after the pages are built, because the callbacks touch their controls. Through them the
    // model can fetch the edits, show a changed form and refresh the style box without knowing any
    // widget.
    Model.Pull = [this] { PullForm(); };
    Model.Push = [this] { PushForm(); };
    Model.StylesShown = [this] { ShowStyles(); };
    resize(760, 560);
}

QWidget* TGraphPropertiesWin::BuildStyleArea() {
    auto* area = new QWidget;
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    rbtnGraphStyles = new QRadioButton;
    rbtnGraphStyles->setObjectName("rbtnGraphStyles");
    rbtnProperties = new QRadioButton;
    rbtnProperties->setObjectName("rbtnProperties");
    JvGroupHeaderPreDef = new QPushButton("Predefined Graph Style");
    JvGroupHeaderPreDef->setObjectName("JvGroupHeaderPreDef");
    JvGroupHeaderPreDef->setFlat(true);
    JvGroupHeaderGT = new QPushButton("Custom Graph Style");
    JvGroupHeaderGT->setObjectName("JvGroupHeaderGT");
    JvGroupHeaderGT->setFlat(true);
    cmboGraphType = new QComboBox;
    cmboGraphType->setObjectName("cmboGraphType");
    cmboGraphType->setToolTip("graph styles");
    cmboGraphType->setMinimumWidth(180);
    cmboGraphType->setItemDelegate(new TStyleDelegate(cmboGraphType, Model));
    auto tool = [](const char* name, const char* text, const char* tip) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(tip));
        return b;
    };
    btnAddGraphType = tool("btnAddGraphType", "+", "add new graph style");
    btnDeletedGraphType = tool("btnDeletedGraphType", "-", "delete selected graph style");
    btnSetDefaultGraphType = tool("btnSetDefaultGraphType", "*", "set selected graph style as default");
    btnSaveGraphType = tool("btnSaveGraphType", "Save", "save graph style");
    auto* menu = new QMenu(btnSaveGraphType);
    menu->setObjectName("pmnuSaveGraphType");
    QAction* save = menu->addAction("Save");
    save->setObjectName("mnuSaveGraphType");
    QAction* saveAs = menu->addAction("Save as...");
    saveAs->setObjectName("mnuSaveAsGraphType");
    btnSaveGraphType->setMenu(menu);
    // A click opens the menu at once. The button has no action of its own, so saving starts from
    // one of the two menu entries.
    btnSaveGraphType->setPopupMode(QToolButton::InstantPopup);
    // The group makes the two radio buttons exclusive, so choosing one toggles the other.
    // Listening to rbtnGraphStyles alone therefore covers the change in both directions.
    auto* group = new QButtonGroup(this);
    group->addButton(rbtnGraphStyles);
    group->addButton(rbtnProperties);
    grid->addWidget(rbtnGraphStyles, 0, 0);
    grid->addWidget(JvGroupHeaderPreDef, 0, 1);
    grid->addWidget(cmboGraphType, 0, 2);
    grid->addWidget(btnAddGraphType, 0, 3);
    grid->addWidget(btnDeletedGraphType, 0, 4);
    grid->addWidget(btnSetDefaultGraphType, 0, 5);
    grid->addWidget(btnSaveGraphType, 0, 6);
    grid->addWidget(rbtnProperties, 1, 0);
    grid->addWidget(JvGroupHeaderGT, 1, 1);
    grid->setColumnStretch(7, 1);

    // Wraps a style command: it is skipped while the dialog fills its own controls, runs inside
    // GuardedVoid, and is followed by a refresh of the enabled states. Without the Loading test,
    // ShowStyles setting the current item would come back here as a choice by the user.
    auto guarded = [this](auto&& body) {
        return [this, body] {
            if (Loading) return;
            foundation::GuardedVoid("TGraphPropertiesWin", "StyleCommand", {}, body);
            UpdateVCL();
        };
    };
    connect(cmboGraphType, &QComboBox::currentIndexChanged, this,
            guarded([this] { Model.SelectStyle(cmboGraphType->currentIndex()); }));
    connect(btnAddGraphType, &QToolButton::clicked, this, guarded([this] { Model.AddStyle(); }));
    connect(btnDeletedGraphType, &QToolButton::clicked, this, guarded([this] { Model.DeleteStyle(); }));
    connect(btnSetDefaultGraphType, &QToolButton::clicked, this,
            guarded([this] { Model.SetDefaultStyle(); }));
    connect(save, &QAction::triggered, this, guarded([this] { Model.SaveStyle(); }));
    connect(saveAs, &QAction::triggered, this, guarded([this] { Model.SaveStyleAs(); }));
    connect(rbtnGraphStyles, &QRadioButton::toggled, this,
            guarded([this] { Model.ChooseStyles(rbtnGraphStyles->isChecked()); }));
    // The two headers act as clickable labels. setChecked emits toggled, so the model is told by
    // the same path as for a click on the radio button. Code can change a disabled button too,
    // which is why the enabled state is tested first.
    connect(JvGroupHeaderPreDef, &QPushButton::clicked, this, [this] {
        if (rbtnGraphStyles->isEnabled()) rbtnGraphStyles->setChecked(true);
    });
    connect(JvGroupHeaderGT, &QPushButton::clicked, this, [this] {
        if (rbtnProperties->isEnabled()) rbtnProperties->setChecked(true);
    });
    return area;
}

QWidget* TGraphPropertiesWin::BuildTracesPage() {
    auto* page = new QWidget;
    page->setObjectName(kPageNames[0]);
    auto* grid = new QGridLayout(page);
    lstTracesList = new QListWidget;
    lstTracesList->setObjectName("lstTracesList");
    bbtnTraceDec = new QToolButton;
    bbtnTraceDec->setObjectName("bbtnTraceDec");
    bbtnTraceDec->setArrowType(Qt::UpArrow);
    bbtnTraceInc = new QToolButton;
    bbtnTraceInc->setObjectName("bbtnTraceInc");
    bbtnTraceInc->setArrowType(Qt::DownArrow);
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(bbtnTraceDec);
    arrows->addWidget(bbtnTraceInc);
    arrows->addStretch();
    grid->addWidget(lstTracesList, 0, 0, 1, 4);
    grid->addLayout(arrows, 0, 4);

    cbTraceStyle = NewCombo("cbTraceStyle", PlotStyleNames());
    cmboLineColor = NewColorCombo("cmboLineColor");
    cmboLineStyle = NewCombo("cmboLineStyle");
    FillPenStyleComboBox(cmboLineStyle);
    // The delegate stores the pointer of the colour box, so that box has to be created before this
    // line. The same holds for the marker, grid and origin boxes.
    cmboLineStyle->setItemDelegate(new TPenStyleDelegate(cmboLineStyle, cmboLineColor));
    spLinesSize = NewSpin("spLinesSize", 1, 10);
    cmboMarkerColor = NewColorCombo("cmboMarkerColor");
    cbMarkersStyle = NewCombo("cbMarkersStyle");
    for (int i = 0; i < kMarkerEntries; ++i)
        cbMarkersStyle->addItem(QString::fromLatin1(MarkerTable()[static_cast<size_t>(i)].Name));
    cbMarkersStyle->setItemDelegate(new TMarkerDelegate(cbMarkersStyle, cmboMarkerColor));
    cbMarkersStyle->setCurrentIndex(0);
    spMarkersSize = NewSpin("spMarkersSize", 1, 10);
    cbUndersampling = NewCheck("cbUndersampling", "Undersampling");
    auto label = [](const char* text) { return new QLabel(QString::fromLatin1(text)); };
    grid->addWidget(label("Plot :"), 1, 0);
    grid->addWidget(cbTraceStyle, 1, 1);
    grid->addWidget(cbUndersampling, 1, 2, 1, 2);
    grid->addWidget(label("Line color"), 2, 0);
    grid->addWidget(cmboLineColor, 2, 1);
    grid->addWidget(label("Marker color"), 2, 2);
    grid->addWidget(cmboMarkerColor, 2, 3);
    grid->addWidget(label("Line style"), 3, 0);
    grid->addWidget(cmboLineStyle, 3, 1);
    grid->addWidget(label("Marker style"), 3, 2);
    grid->addWidget(cbMarkersStyle, 3, 3);
    grid->addWidget(label("Line size"), 4, 0);
    grid->addWidget(spLinesSize, 4, 1);
    grid->addWidget(label("Marker size"), 4, 2);
    grid->addWidget(spMarkersSize, 4, 3);

    auto* options = new QGroupBox(" Options ");
    auto* og = new QGridLayout(options);
    cbHideOCVpoints = NewCheck("cbHideOCVpoints", "Hide OCV Points");
    ckbFastDiplayMode = NewCheck("ckbFastDiplayMode", "Draw only lines over ");
    nFastDisplayNb = NewSpin("nFastDisplayNb", 0, 100000000);
    ckbUnderSample = NewCheck("ckbUnderSample", "Undersample traces over");
    nUnderSample = NewSpin("nUnderSample", 0, 100000000);
    ckbScrollGraph = NewCheck("ckbScrollGraph", "Scroll graph over");
    nScrollGraphPoints = NewSpin("nScrollGraphPoints", 0, 100000000);
    og->addWidget(cbHideOCVpoints, 0, 0);
    og->addWidget(ckbFastDiplayMode, 1, 0);
    og->addWidget(nFastDisplayNb, 1, 1);
    og->addWidget(label("points"), 1, 2);
    og->addWidget(ckbUnderSample, 2, 0);
    og->addWidget(nUnderSample, 2, 1);
    og->addWidget(label("points"), 2, 2);
    og->addWidget(ckbScrollGraph, 3, 0);
    og->addWidget(nScrollGraphPoints, 3, 1);
    og->addWidget(label("points"), 3, 2);
    og->addWidget(new QLabel("Note         :  common parameters for all graphic windows"), 4, 0, 1, 3);
    grid->addWidget(options, 5, 0, 1, 5);

    connect(lstTracesList, &QListWidget::currentRowChanged, this, [this](int row) { TraceSelected(row); });
    // The arrows move the selection and leave the order of the traces alone. setCurrentRow then
    // runs TraceSelected just as a click in the list does. The tests stop the move at the first
    // and the last row.
    connect(bbtnTraceDec, &QToolButton::clicked, this, [this] {
        if (lstTracesList->currentRow() >= 1) lstTracesList->setCurrentRow(lstTracesList->currentRow() - 1);
    });
    connect(bbtnTraceInc, &QToolButton::clicked, this, [this] {
        if (lstTracesList->currentRow() < lstTracesList->count() - 1)
            lstTracesList->setCurrentRow(lstTracesList->currentRow() + 1);
    });
    connect(cbTraceStyle, &QComboBox::currentIndexChanged, this, [this] { UpdateVCL(); });
    connect(cmboLineColor, &QComboBox::currentIndexChanged, this, [this] {
        // Only a choice by the user is copied to the marker; PushSlot loads the two colours
        // separately. The link works one way, so a marker colour picked afterwards leaves the line
        // colour as it is.
        if (Loading) return;
        SetComboColor(cmboMarkerColor,
                      ComboColor(cmboLineColor)); // a new line colour is the marker colour too
        UpdateVCL();
    });
    connect(cmboMarkerColor, &QComboBox::currentIndexChanged, this, [this] { UpdateVCL(); });
    connect(cbMarkersStyle, &QComboBox::currentIndexChanged, this, [this] { UpdateVCL(); });
    // These three links hang on clicked, which setChecked does not emit, so a stored combination
    // is loaded as it stands. Turning off the lines-only display also turns off undersampling,
    // while undersampling and scrolling switch each other off.
    connect(ckbFastDiplayMode, &QCheckBox::clicked, this, [this] {
        if (!ckbFastDiplayMode->isChecked()) ckbUnderSample->setChecked(false);
        UpdateVCL();
    });
    connect(ckbUnderSample, &QCheckBox::clicked, this, [this] {
        if (ckbUnderSample->isChecked()) ckbScrollGraph->setChecked(false);
        UpdateVCL();
    });
    connect(ckbScrollGraph, &QCheckBox::clicked, this, [this] {
        if (ckbScrollGraph->isChecked()) ckbUnderSample->setChecked(false);
        UpdateVCL();
    });
    // Runs when a count field is left. Both counts go into a scratch form, the rule for the field
    // just left adjusts them, and both are written back because a rule may move either one.
    // editingFinished comes on Enter or loss of focus, so a half-typed number is not judged.
    auto leave = [this](bool fastField) {
        TDisplayOptionsForm o;
        o.FastDisplayPoints = nFastDisplayNb->value();
        o.UnderSamplePoints = nUnderSample->value();
        if (fastField)
            LeaveFastDisplayPoints(o);
        else
            LeaveUnderSamplePoints(o);
        nFastDisplayNb->setValue(static_cast<int>(o.FastDisplayPoints));
        nUnderSample->setValue(static_cast<int>(o.UnderSamplePoints));
    };
    connect(nFastDisplayNb, &QSpinBox::editingFinished, this, [leave] { leave(true); });
    connect(nUnderSample, &QSpinBox::editingFinished, this, [leave] { leave(false); });
    return page;
}

// Builds the tab of one axis and stores its widgets in AxisCtl[axis], the index PushForm and
// PullForm also use for Form.Axes. The prefix goes into the object names, so X gives ckbXtitle and
// edtXmin, and it also picks the process list.
QWidget* TGraphPropertiesWin::BuildAxisTab(int axis, const char* prefix) {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("Tab%1").arg(QString::fromLatin1(prefix)));
    auto name = [prefix](const char* before, const char* after) {
        return QString::fromLatin1(before) + QString::fromLatin1(prefix) + QString::fromLatin1(after);
    };
    TAxisControls& c = AxisCtl[static_cast<size_t>(axis)];
    c.Tab = tab;
    auto check = [&](const QString& n, const char* text) {
        auto* b = new QCheckBox(QString::fromLatin1(text));
        b->setObjectName(n);
        return b;
    };
    auto edit = [](const QString& n) {
        auto* e = new QLineEdit;
        e->setObjectName(n);
        return e;
    };
    c.Title = check(name("ckb", "title"), "Title :");
    c.TitleEdit = edit(name("edt", "title"));
    c.TitleEdit->setMaxLength(100);
    c.Scale = check(name("ckb", "scale"), "Scale :");
    c.Min = edit(name("edt", "min"));
    c.Max = edit(name("edt", "max"));
    c.Scientific = check(name("ckb", "scientific"), "Scientific Notation");
    c.Invert = check(name("ckb", "invert"), "Invert Axis");
    c.Process = check(name("ckb", "process"), "Process");
    c.ProcessCombo = new QComboBox;
    c.ProcessCombo->setObjectName(name("cmbo", "process"));
    // The texts are first collected in a plain list for this axis's prefix and then copied to the
    // box in the same order. The form stores the chosen process as a position in this list.
    foundation::TComboItems processes;
    FillProcessCombo(processes, prefix);
    for (const std::string& item : processes.Items)
        c.ProcessCombo->addItem(FromWin1252(item));
    c.Formula = edit(name("edt", "process"));
    c.Formula->setMaxLength(40);
    c.FormulaButton = new QToolButton;
    c.FormulaButton->setObjectName(name("btn", "process"));
    c.FormulaButton->setText("...");
    c.Grid = check(name("ckb", "gridvisible"), "Grid :");
    // The temporary byte array lives until the end of this statement. That is long enough, because
    // NewColorCombo turns the name into a QString object name before it returns.
    c.GridColor = NewColorCombo(name("cmbo", "gridcolor").toLatin1().constData());
    c.GridStyle = new QComboBox;
    c.GridStyle->setObjectName(name("cmbo", "gridstyle"));
    FillPenStyleComboBox(c.GridStyle);
    c.GridStyle->setItemDelegate(new TPenStyleDelegate(c.GridStyle, c.GridColor));
    auto* grid = new QGridLayout(tab);
    grid->addWidget(c.Title, 0, 0);
    grid->addWidget(c.TitleEdit, 0, 1, 1, 3);
    grid->addWidget(c.Scale, 1, 0);
    grid->addWidget(new QLabel("min"), 1, 1);
    grid->addWidget(c.Min, 1, 2);
    grid->addWidget(new QLabel("max"), 2, 1);
    grid->addWidget(c.Max, 2, 2);
    grid->addWidget(c.Scientific, 3, 0, 1, 2);
    grid->addWidget(c.Invert, 3, 2);
    grid->addWidget(c.Process, 4, 0);
    grid->addWidget(c.ProcessCombo, 4, 1, 1, 3);
    grid->addWidget(c.Formula, 5, 1, 1, 2);
    grid->addWidget(c.FormulaButton, 5, 3);
    grid->addWidget(c.Grid, 6, 0);
    grid->addWidget(c.GridColor, 6, 1);
    grid->addWidget(c.GridStyle, 6, 2);
    grid->setRowStretch(7, 1);
    // These four boxes switch other fields on and off, so they need a refresh. Scientific and
    // Invert control no other field and have no handler.
    for (QCheckBox* b : {c.Title, c.Scale, c.Process, c.Grid})
        connect(b, &QCheckBox::toggled, this, [this] { UpdateVCL(); });
    connect(c.GridColor, &QComboBox::currentIndexChanged, this, [this] { UpdateVCL(); });
    connect(c.ProcessCombo, &QComboBox::currentIndexChanged, this, [this] { UpdateVCL(); });
    connect(c.FormulaButton, &QToolButton::clicked, this, [this, axis] {
        QLineEdit* e = AxisCtl[static_cast<size_t>(axis)].Formula;
        std::string text = ToWin1252(e->text());
        // The field changes only when the editor returns true. The text is cut to the 40
        // characters the field accepts; one Windows-1252 character is one byte, so cutting by
        // bytes cannot split a character.
        if (EditAxisFormula(text, axis == 0)) e->setText(FromWin1252(text.substr(0, 40)));
    });
    return tab;
}

QWidget* TGraphPropertiesWin::BuildAxesPage() {
    auto* page = new QWidget;
    page->setObjectName(kPageNames[1]);
    auto* layout = new QVBoxLayout(page);
    PageControlAxes = new QTabWidget;
    PageControlAxes->setObjectName("PageControlAxes");
    // Tabs are added in axis order, so a tab index is also an index into AxisCtl and Form.Axes.
    PageControlAxes->addTab(BuildAxisTab(0, "X"), "X-axis");
    PageControlAxes->addTab(BuildAxisTab(1, "Y1"), "Y1-axis");
    PageControlAxes->addTab(BuildAxisTab(2, "Y2"), "Y2-axis");
    layout->addWidget(PageControlAxes, 1);
    auto* options = new QGroupBox(" Options ");
    auto* og = new QGridLayout(options);
    ckbXY1proportional = NewCheck("ckbXY1proportional", "XY1 Proportional");
    ckbShiftY = NewCheck("ckbShiftY", "Shift Y-axes");
    cbFontName = NewCombo("cbFontName", FontFamilies);
    spFontSize = NewSpin("spFontSize", 6, 20);
    ckbOriginVisible = NewCheck("ckbOriginVisible", "Origin :");
    cmboOriginColor = NewColorCombo("cmboOriginColor");
    cmboOriginStyle = NewCombo("cmboOriginStyle");
    FillPenStyleComboBox(cmboOriginStyle);
    cmboOriginStyle->setItemDelegate(new TPenStyleDelegate(cmboOriginStyle, cmboOriginColor));
    edtOriginSize = NewSpin("edtOriginSize", 1, 10);
    cmboOriginColor->setToolTip("Origin Color");
    cmboOriginStyle->setToolTip("Origin Style");
    edtOriginSize->setToolTip("Origin Size");
    og->addWidget(ckbXY1proportional, 0, 0);
    og->addWidget(ckbShiftY, 0, 1);
    og->addWidget(new QLabel("Font :"), 1, 0);
    og->addWidget(cbFontName, 1, 1);
    og->addWidget(spFontSize, 1, 2);
    og->addWidget(ckbOriginVisible, 2, 0);
    og->addWidget(cmboOriginColor, 2, 1);
    og->addWidget(cmboOriginStyle, 2, 2);
    og->addWidget(edtOriginSize, 2, 3);
    layout->addWidget(options);
    connect(ckbOriginVisible, &QCheckBox::toggled, this, [this] { UpdateVCL(); });
    connect(cmboOriginColor, &QComboBox::currentIndexChanged, this, [this] { UpdateVCL(); });
    return page;
}

QWidget* TGraphPropertiesWin::BuildUnitsPage() {
    auto* page = new QWidget;
    page->setObjectName(kPageNames[2]);
    auto* grid = new QGridLayout(page);
    // Describes one row of the page: a check box that turns the conversion on, its unit and, for
    // some quantities, a second unit joined by a sign. Current is divided by its second unit,
    // while resistance is multiplied by it.
    struct TRowSpec {
        EUnitBox Box;
        const char* BoxName;
        const char* Text;
        EUnitCombo Unit;
        const char* UnitName;
        int Divisor; // EUnitCombo or -1
        const char* DivisorName;
        const char* Sign;
    };
    const TRowSpec rows[] = {
        {ubTime, "cbTime", "Time", ucTime, "cmbo_unit_time", -1, nullptr, nullptr},
        {ubPotential, "cbE", "Potential", ucPotential, "cmbo_unit_E", -1, nullptr, nullptr},
        {ubCurrent, "cbI", "Current", ucCurrent, "cmbo_unit_I", ucCurrentDiv, "cmbo_unit_I_div", "/"},
        {ubCharge, "cbQ", "Charge", ucCharge, "cmbo_unit_Q", ucChargeDiv, "cmbo_unit_Q_div", "/"},
        {ubFrequency, "cbFreq", "Frequency", ucFrequency, "cmbo_unit_Freq", -1, nullptr, nullptr},
        {ubResistance, "cbR", "Resistor", ucResistance, "cmbo_unit_R", ucResistanceDiv, "cmbo_unit_R_div",
         "*"},
        {ubPower, "cbW", "Power", ucPower, "cmbo_unit_W", ucPowerDiv, "cmbo_unit_W_div", "/"},
        {ubEnergy, "cbEnergy", "Energy", ucEnergy, "cmbo_unit_Energy", ucEnergyDiv, "cmbo_unit_Energy_div",
         "/"},
        {ubCapacity, "cbCapacity", "Capacity", ucCapacity, "cmbo_unit_Capacity", ucCapacityDiv,
         "cmbo_unit_Capacity_div", "/"},
    };
    int r = 0;
    // Rows are filed under their enum values and not under their place on the page, so the table
    // can be reordered freely. PushForm and PullForm walk the whole range of kUnitCombos and use
    // each pointer untested, so each value in that range needs its box here.
    for (const TRowSpec& spec : rows) {
        TUnitRow& row = UnitRows[static_cast<size_t>(spec.Box)];
        row.Box = NewCheck(spec.BoxName, spec.Text);
        row.Unit = NewCombo(spec.UnitName, UnitComboItems(spec.Unit));
        UnitCombos[static_cast<size_t>(spec.Unit)] = row.Unit;
        grid->addWidget(row.Box, r, 0);
        grid->addWidget(row.Unit, r, 1);
        // A value of -1 means the row has no second unit, a case UpdateVCL tests for before it
        // enables one.
        if (spec.Divisor >= 0) {
            row.Divisor = NewCombo(spec.DivisorName, UnitComboItems(static_cast<EUnitCombo>(spec.Divisor)));
            UnitCombos[static_cast<size_t>(spec.Divisor)] = row.Divisor;
            grid->addWidget(new QLabel(QString::fromLatin1(spec.Sign)), r, 2);
            grid->addWidget(row.Divisor, r, 3);
        }
        ++r;
    }
    cbABS = NewCheck("cbABS", "Absorbance");
    cmbo_unit_ABS = NewCombo("cmbo_unit_ABS", {"AU", "mAU"});
    grid->addWidget(cbABS, r, 0);
    grid->addWidget(cmbo_unit_ABS, r, 1);
    ++r;
    auto* ref = new QGroupBox("       Potential vs. Reference Electrode ");
    auto* rg = new QGridLayout(ref);
    // The reference electrode shares the row array for its check box and its enabling. Its
    // selection has its own form field, RefElectrode, so the box is not entered in UnitCombos.
    TUnitRow& refRow = UnitRows[ubRefElectrode];
    refRow.Box = NewCheck("cb_CvtPotvsRef", "");
    cmboRefElectrode = NewCombo("cmboRefElectrode");
    OfferRefElectrodes(cmboRefElectrode);
    refRow.Unit = cmboRefElectrode;
    lRefElectrodeVolt = new QLabel;
    lRefElectrodeVolt->setObjectName("lRefElectrodeVolt");
    rg->addWidget(refRow.Box, 0, 0);
    rg->addWidget(cmboRefElectrode, 0, 1);
    rg->addWidget(lRefElectrodeVolt, 0, 2);
    grid->addWidget(ref, r++, 0, 1, 4);
    auto* bReset = new QPushButton("Reset Units");
    bReset->setObjectName("bReset");
    bEditSurfMass = new QPushButton("Edit Surface And Mass");
    bEditSurfMass->setObjectName("bEditSurfMass");
    grid->addWidget(bReset, r, 0);
    grid->addWidget(bEditSurfMass, r, 1, 1, 2);
    grid->setRowStretch(r + 1, 1);
    // Runs after the reference electrode's row is filled, because it connects the Box of each row,
    // that one included.
    for (const TUnitRow& row : UnitRows)
        connect(row.Box, &QCheckBox::toggled, this, [this] { UpdateVCL(); });
    connect(cmboRefElectrode, &QComboBox::currentIndexChanged, this,
            [this](int i) { lRefElectrodeVolt->setText(FromWin1252(RefElectrodeLabel(i))); });
    // The edits of all pages are pulled first. PushForm rewrites the whole dialog, so without the
    // pull a reset of the units would also undo changes made on the other pages.
    connect(bReset, &QPushButton::clicked, this, [this] {
        PullForm();
        ResetUnits(Model.Form);
        PushForm();
    });
    // The surface and mass editor runs on the active graph as its command; it is not part of this
    // dialog, and the setup shown here is not touched by it.
    // The active graph's surface and mass command; the dialog stays open.
    connect(bEditSurfMass, &QPushButton::clicked, this,
            [] { GraphWinManager().ExecuteOnActiveGraph(kChartEditSurfaceMass); });
    return page;
}

QWidget* TGraphPropertiesWin::BuildGraphPage() {
    auto* page = new QWidget;
    page->setObjectName(kPageNames[3]);
    auto* layout = new QVBoxLayout(page);
    auto* top = new QGridLayout;
    EdTitle = new QLineEdit;
    EdTitle->setObjectName("EdTitle");
    EdTitle->setMaxLength(100);
    ColorBoxBckGrdColor = NewColorCombo("ColorBoxBckGrdColor");
    top->addWidget(new QLabel("Back Color :"), 0, 0);
    top->addWidget(ColorBoxBckGrdColor, 0, 1);
    layout->addLayout(top);

    auto* title = new QGroupBox(" Title ");
    auto* tg = new QGridLayout(title);
    cbTitleVisible = NewCheck("cbTitleVisible", "Visible");
    cbTitleFontName = NewCombo("cbTitleFontName", FontFamilies);
    cbTitleFontStyle = NewCombo("cbTitleFontStyle", FontStyleNames());
    spTitleFontSize = NewSpin("spTitleFontSize", 6, 20);
    ColorBoxTitleColor = NewColorCombo("ColorBoxTitleColor");
    tg->addWidget(cbTitleVisible, 0, 0);
    tg->addWidget(new QLabel("Text :"), 1, 0);
    tg->addWidget(EdTitle, 1, 1, 1, 3);
    tg->addWidget(new QLabel("Font Name :"), 2, 0);
    tg->addWidget(cbTitleFontName, 2, 1);
    tg->addWidget(new QLabel("Font Style :"), 2, 2);
    tg->addWidget(cbTitleFontStyle, 2, 3);
    tg->addWidget(new QLabel("Font Color :"), 3, 0);
    tg->addWidget(ColorBoxTitleColor, 3, 1);
    tg->addWidget(spTitleFontSize, 3, 3);
    layout->addWidget(title);

    auto* legend = new QGroupBox(" Legend ");
    auto* lg = new QGridLayout(legend);
    cbLegendVisible = NewCheck("cbLegendVisible", "Visible");
    cbLegendPosition = NewCombo("cbLegendPosition", LegendPositionNames());
    cbLegendFontName = NewCombo("cbLegendFontName", FontFamilies);
    cbLegendFontStyle = NewCombo("cbLegendFontStyle", FontStyleNames());
    spLegendFontSize = NewSpin("spLegendFontSize", 6, 20);
    ColorBoxLegendBckColor = NewColorCombo("ColorBoxLegendBckColor");
    trckBarLegendTransp = new QSlider(Qt::Horizontal);
    trckBarLegendTransp->setObjectName("trckBarLegendTransp");
    trckBarLegendTransp->setRange(0, 100);
    // The text matches the slider's starting value of 0, since valueChanged comes only when the
    // value moves. After that the label follows the slider, also when PushForm sets it.
    lblTransparency = new QLabel("0%");
    lblTransparency->setObjectName("lblTransparency");
    lg->addWidget(cbLegendVisible, 0, 0);
    lg->addWidget(new QLabel("Position :"), 1, 0);
    lg->addWidget(cbLegendPosition, 1, 1);
    lg->addWidget(new QLabel("Background  :"), 1, 2);
    lg->addWidget(ColorBoxLegendBckColor, 1, 3);
    lg->addWidget(new QLabel("Font Name :"), 2, 0);
    lg->addWidget(cbLegendFontName, 2, 1);
    lg->addWidget(new QLabel("Font Style :"), 2, 2);
    lg->addWidget(cbLegendFontStyle, 2, 3);
    lg->addWidget(spLegendFontSize, 3, 3);
    lg->addWidget(new QLabel("Transparency :"), 3, 0);
    lg->addWidget(trckBarLegendTransp, 3, 1);
    lg->addWidget(lblTransparency, 3, 2);
    layout->addWidget(legend);
    layout->addStretch();
    connect(cbTitleVisible, &QCheckBox::toggled, this, [this] { UpdateVCL(); });
    connect(cbLegendVisible, &QCheckBox::toggled, this, [this] { UpdateVCL(); });
    connect(trckBarLegendTransp, &QSlider::valueChanged, this,
            [this](int v) { lblTransparency->setText(QString::number(v) + "%"); });
    return page;
}

QWidget* TGraphPropertiesWin::BuildOptionsPage() {
    auto* page = new QWidget;
    page->setObjectName(kPageNames[5]);
    auto* layout = new QVBoxLayout(page);
    auto* polarity = new QGroupBox(" Current polarity convention ");
    auto* pl = new QVBoxLayout(polarity);
    // Radio buttons with the same parent exclude each other by default. The form therefore keeps a
    // single flag, and PullForm reads only this first button.
    rbAppliedCurrentConv = new QRadioButton("Positive oxidation (standard IUPAC convention)");
    rbAppliedCurrentConv->setObjectName("rbAppliedCurrentConv");
    rbAmericanCurrentConv = new QRadioButton("Positive reduction (inverted convention)");
    rbAmericanCurrentConv->setObjectName("rbAmericanCurrentConv");
    pl->addWidget(rbAppliedCurrentConv);
    pl->addWidget(rbAmericanCurrentConv);
    layout->addWidget(polarity);
    auto* monitor = new QGroupBox(" Monitor ");
    auto* ml = new QHBoxLayout(monitor);
    cmboScreenFormat = NewCombo("cmboScreenFormat");
    FillScreenRatioComboBox(cmboScreenFormat, CurrentScreenRatio);
    ml->addWidget(new QLabel("Monitor format : "));
    ml->addWidget(cmboScreenFormat);
    ml->addStretch();
    layout->addWidget(monitor);
    layout->addWidget(new QLabel("Note : common parameters for all graphic windows"));
    layout->addStretch();
    return page;
}

// ---- pages --------------------------------------------------------------------------------------------

void TGraphPropertiesWin::SelectPage(int page) {
    // A number outside 0 to 5 shows the traces page.
    if (page < 0 || page > 5) page = 0;
    Pages->setCurrentIndex(page);
    for (int i = 0; i < 6; ++i) {
        QPushButton* p = Panels[static_cast<size_t>(i)];
        const bool chosen = i == page;
        p->setChecked(chosen);
        p->setStyleSheet(
            chosen ? "QPushButton { background: rgb(193,210,238); border: 1px solid palette(highlight); "
                     "font-weight: bold; }"
                   : "QPushButton { background: white; border: 1px solid white; font-weight: normal; }"
                     "QPushButton:hover { border: 1px solid palette(highlight); }");
    }
}

int TGraphPropertiesWin::CurrentPage() const {
    return Pages->currentIndex();
}

void TGraphPropertiesWin::keyPressEvent(QKeyEvent* event) {
    // Escape does the same as Cancel. The values in the form go to the graph only through
    // OkClicked, so closing this way drops them.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- opening --------------------------------------------------------------------------------------------

void TGraphPropertiesWin::OpenForGraph(TGraphSetupControler* controler) {
    // A set Controler is what Reload takes as having a graph. The styles then come from the
    // program's own setup list, and no particular style is requested, hence the -1.
    Controler = controler;
    SetupList = &GraphSetupList();
    RequestedStyle = -1;
    Model.HasGraph = true;
    Reload();
}

void TGraphPropertiesWin::OpenForList(TGraphSetupList* list, int styleIndex) {
    // Without a graph the dialog edits only the list's styles. The null Controler makes the
    // callback in OkClicked do nothing and makes Reload hide the choice between a style and own
    // properties. The list is kept by pointer and not copied, so it has to stay alive while the
    // dialog is open.
    Controler = nullptr;
    SetupList = list;
    RequestedStyle = styleIndex;
    Model.HasGraph = false;
    Reload();
}

void TGraphPropertiesWin::ShowFailure(const char* text) {
    foundation::MyMessageBox(text, kGraphPropertiesCaption, platform::MB_OK | platform::MB_ICONWARNING);
}

void TGraphPropertiesWin::Reload() {
    // One dialog serves all openings, so state left by the previous one is cleared here. An
    // interrupted pass would leave Updating set and block each later UpdateVCL, and a failed
    // opening leaves OK disabled.
    Updating = false;
    bOK->setEnabled(true);
    Model.DebugMode = foundation::DebugMode();
    const bool hasGraph = Controler != nullptr;
    const bool graph3D = hasGraph && Controler->Is3D();
    const bool graph2D = hasGraph && !graph3D;
    // Passed to GuardedVoid as the failure handler for the opening steps. It disables OK, so that
    // a partly filled form cannot be applied and closing the dialog is the only way on.
    const auto corrupted = [&] {
        bOK->setEnabled(false);
        ShowFailure("The graph is corrupted !\r\nYou must close and reopen it to correct the problem !");
    };
    foundation::GuardedVoid("TGraphPropertiesWin", "FormShow", {}, corrupted, [&] {
        TChartTraces* traces = hasGraph ? Controler->TracesList() : nullptr;
        // All kMaxTraces slots get a name, whether or not the graph has a trace for them. In a
        // graph with two traces the second is shown as 2 with its caption and file name, and the
        // third slot as a bare 3.
        for (int i = 0; i < kMaxTraces; ++i) {
            std::string name = std::to_string(i + 1);
            if (traces && i < traces->Count())
                name += "  -  " + traces->At(i)->GetCaption() + " (" +
                        platform::NameAsShown(traces->At(i)->GetFileName()) + ")";
            Model.Form.TraceNames[static_cast<size_t>(i)] = name;
        }
        if (hasGraph) {
            // The model is given a copy of the graph's setup, so editing does not touch the graph
            // before OK.
            TGraphSetup setup;
            Controler->GetSetup(setup);
            Model.OpenForGraph(setup, *SetupList);
        } else {
            Model.OpenForList(*SetupList, RequestedStyle);
        }
    });
    // The dialog reopens on the page it was left on, except that the options page gives way to the
    // first one.
    if (CurrentPage() == 5) SelectPage(0);
    for (QWidget* w : std::initializer_list<QWidget*>{rbtnGraphStyles, rbtnProperties, JvGroupHeaderGT})
        w->setVisible(hasGraph);
    // Read after the model has opened, because the answer depends on the styles it now holds.
    Model.StylesAllowed = graph2D && !Model.Styles.empty();
    rbtnGraphStyles->setEnabled(Model.StylesAllowed);
    rbtnProperties->setEnabled(graph2D);
    JvGroupHeaderPreDef->setEnabled(!Model.Styles.empty());
    // A 3D graph cannot follow a style, and an empty list has none to offer, so the graph's own
    // properties are selected.
    if (graph3D || Model.Styles.empty()) {
        Model.ChooseStyles(false);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lstTracesList, bbtnTraceDec, bbtnTraceInc})
        w->setEnabled(!graph3D);
    // These need a 2D graph and are therefore off for a style list too, whereas the tests on
    // !graph3D around them leave a list's controls enabled. UpdateVCL later enables a count field
    // only if its check box is both enabled and checked.
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbHideOCVpoints, ckbFastDiplayMode, ckbUnderSample, nFastDisplayNb,
                                         nUnderSample, ckbScrollGraph, nScrollGraphPoints})
        w->setEnabled(graph2D);
    // A 3D graph uses the second and third axis forms for its Y and Z axes. The controls stay the
    // same and only the captions change.
    PageControlAxes->setTabText(1, graph3D ? "Y-axis" : "Y1-axis");
    PageControlAxes->setTabText(2, graph3D ? "Z-axis" : "Y2-axis");
    for (QWidget* w :
         std::initializer_list<QWidget*>{ckbShiftY, ckbOriginVisible, cbLegendVisible, ColorBoxBckGrdColor})
        w->setEnabled(!graph3D);
    cbABS->setVisible(false);
    cmbo_unit_ABS->setVisible(false);
    ShowStyles();
    UpdateVCL();
}

// ---- form state <-> controls ------------------------------------------------------------------------

void TGraphPropertiesWin::PushSlot() {
    // The trace controls show one slot at a time, the selected one. Both callers set Loading
    // first; otherwise setting the line colour would also start the copy to the marker colour and
    // a refresh halfway through.
    const TTraceSlotForm& s = Model.Form.Slot;
    cbUndersampling->setChecked(s.UnderSampling);
    SetComboColor(cmboLineColor, s.LineColor);
    SetComboColor(cmboMarkerColor, s.MarkerColor);
    cbTraceStyle->setCurrentIndex(s.PlotItem);
    spLinesSize->setValue(s.LineSize);
    spMarkersSize->setValue(s.MarkerSize);
    SetComboItem(cbMarkersStyle, s.MarkerItem);
    SelectPenStyleInComboBox(cmboLineStyle, s.LineStyle);
}

// Stores what the trace controls show now into the form's current slot. It has to run before
// another slot is loaded, because the controls hold the only copy of the latest edits.
void TGraphPropertiesWin::PullSlot() {
    TTraceSlotForm& s = Model.Form.Slot;
    s.UnderSampling = cbUndersampling->isChecked();
    s.LineColor = ComboColor(cmboLineColor);
    s.MarkerColor = ComboColor(cmboMarkerColor);
    s.PlotItem = cbTraceStyle->currentIndex();
    s.LineSize = spLinesSize->value();
    s.MarkerSize = spMarkersSize->value();
    s.MarkerItem = cbMarkersStyle->currentIndex();
    s.LineStyle = PenStyleCodeFromComboBox(cmboLineStyle);
}

void TGraphPropertiesWin::TraceSelected(int row) {
    if (Loading) return;
    Loading = true;
    try {
        // The order matters. The edits of the slot being left are saved first, then
        // SelectTraceSlot brings in the slot of the new row, and only then are the controls
        // refilled from it.
        PullSlot();
        SelectTraceSlot(Model.Form, row);
        // With no trace selected the controls keep what they show.
        if (Model.Form.SelectedTrace >= 0) PushSlot();
    } catch (...) {
        Loading = false;
        ShowFailure("The dialog box is corrupted (tab TRACES) !");
    }
    Loading = false;
    UpdateVCL();
}

void TGraphPropertiesWin::PushForm() {
    // The earlier value is restored at the end instead of false, so a call made inside another
    // fill does not switch the handlers back on before that fill is finished.
    const bool was = Loading;
    Loading = true;
    const TGraphPropertiesForm& f = Model.Form;
    ckbXY1proportional->setChecked(f.XY1Proportional);
    ckbShiftY->setChecked(f.ShiftY);
    cbHideOCVpoints->setChecked(f.HideOCV);
    EdTitle->setText(FromWin1252(f.Title));
    SetComboColor(ColorBoxBckGrdColor, f.BackColor);
    // Shows a stored font even if the box does not have it yet. ShownFontName gives the name to
    // show and says whether it counts as listed; a listed name missing from the box is added,
    // compared without regard to case. A name that is neither listed nor found leaves no
    // selection, and PullForm then reads an empty font name.
    auto font = [this](QComboBox* box, const std::string& stored) {
        bool listed = false;
        const std::string shown = ShownFontName(FontFamilies, stored, FontHasFace, listed);
        if (listed && box->findText(FromWin1252(shown), Qt::MatchFixedString) < 0)
            box->addItem(FromWin1252(shown));
        box->setCurrentIndex(box->findText(FromWin1252(shown), Qt::MatchFixedString));
    };
    font(cbFontName, f.AxesFontName);
    spFontSize->setValue(f.AxesFontSize);
    cbTitleVisible->setChecked(f.TitleVisible);
    font(cbTitleFontName, f.TitleFontName);
    SetComboColor(ColorBoxTitleColor, f.TitleColor);
    spTitleFontSize->setValue(f.TitleFontSize);
    SetComboItem(cbTitleFontStyle, f.TitleFontStyle);
    cbLegendVisible->setChecked(f.LegendVisible);
    SetComboColor(ColorBoxLegendBckColor, f.LegendBackColor);
    font(cbLegendFontName, f.LegendFontName);
    spLegendFontSize->setValue(f.LegendFontSize);
    trckBarLegendTransp->setValue(f.LegendTransparency);
    SetComboItem(cbLegendPosition, f.LegendPosition);
    SetComboItem(cbLegendFontStyle, f.LegendFontStyle);
    ckbOriginVisible->setChecked(f.OriginVisible);
    SelectPenStyleInComboBox(cmboOriginStyle, f.OriginStyle);
    SetComboColor(cmboOriginColor, f.OriginColor);
    edtOriginSize->setValue(f.OriginSize);
    for (size_t a = 0; a < 3; ++a) {
        const TAxisForm& af = f.Axes[a];
        TAxisControls& c = AxisCtl[a];
        c.TitleEdit->setText(FromWin1252(af.Title));
        c.Title->setChecked(af.OwnTitle);
        c.Scale->setChecked(af.ManualScale);
        // One decimal more than the digits that tell the two bounds apart.
        const int digits = DistinctPrecision(6, af.Min, af.Max) + 1;
        // The exact text shown is remembered beside the field. PullForm compares against it to
        // tell a bound the user typed from one left alone.
        c.MinShown = QString::fromLatin1(FormatScaleValue(af.Min, digits));
        c.MaxShown = QString::fromLatin1(FormatScaleValue(af.Max, digits));
        c.Min->setText(c.MinShown);
        c.Max->setText(c.MaxShown);
        c.Min->setAlignment(Qt::AlignLeft);
        c.Max->setAlignment(Qt::AlignLeft);
        c.Scientific->setChecked(af.Scientific);
        c.Invert->setChecked(af.Inverted);
        c.Process->setChecked(af.ProcessOn);
        SetComboItem(c.ProcessCombo, af.ProcessItem);
        c.Formula->setText(FromWin1252(af.Formula));
        c.Grid->setChecked(af.Grid);
        SetComboColor(c.GridColor, af.GridColor);
        SelectPenStyleInComboBox(c.GridStyle, af.GridStyle);
    }
    rbAppliedCurrentConv->setChecked(f.AppliedCurrentConv);
    rbAmericanCurrentConv->setChecked(!f.AppliedCurrentConv);
    // Clearing and refilling the list changes its current row. Because Loading is set,
    // TraceSelected ignores this and does not pull half-filled controls into the form.
    lstTracesList->clear();
    for (const std::string& name : f.TraceNames)
        lstTracesList->addItem(platform::FromMessageText(name));
    // With no selected trace the first row is marked.
    lstTracesList->setCurrentRow(f.SelectedTrace >= 0 ? f.SelectedTrace : 0);
    PushSlot();
    ckbFastDiplayMode->setChecked(f.Options.FastDisplay);
    // The options hold 64-bit counts and the field holds an int. The count is limited to the
    // field's maximum before the cast, so 5000000000 is shown as 100000000 instead of wrapping to
    // some other number.
    nFastDisplayNb->setValue(
        static_cast<int>(std::min<int64_t>(f.Options.FastDisplayPoints, nFastDisplayNb->maximum())));
    ckbUnderSample->setChecked(f.Options.UnderSample);
    nUnderSample->setValue(
        static_cast<int>(std::min<int64_t>(f.Options.UnderSamplePoints, nUnderSample->maximum())));
    ckbScrollGraph->setChecked(f.Options.Scroll);
    nScrollGraphPoints->setValue(
        static_cast<int>(std::min<int64_t>(f.Options.ScrollPoints, nScrollGraphPoints->maximum())));
    for (int b = 0; b < kUnitBoxes; ++b)
        UnitRows[static_cast<size_t>(b)].Box->setChecked(f.UnitOn[static_cast<size_t>(b)]);
    for (int c = 0; c < kUnitCombos; ++c)
        SetComboItem(UnitCombos[static_cast<size_t>(c)], f.UnitItem[static_cast<size_t>(c)]);
    // The electrode list can have grown since the dialog was built, so it is brought up to date
    // before the item is chosen. In the other order, the index of a new electrode would lie
    // outside the box and clear the selection.
    OfferRefElectrodes(cmboRefElectrode);
    SetComboItem(cmboRefElectrode, f.RefElectrode);
    // Set directly as well, because an index that does not change sends no signal to update the
    // label.
    lRefElectrodeVolt->setText(FromWin1252(RefElectrodeLabel(f.RefElectrode)));
    // The format in force, each time the dialog opens (it is built once: a format picked and cancelled
    // is not shown, nor stored by the next OK).
    const int ratio = cmboScreenFormat->findText(FromWin1252(f.ScreenRatio), Qt::MatchExactly);
    // A stored format that the list does not offer shows the first entry, which OK then stores.
    cmboScreenFormat->setCurrentIndex(ratio >= 0 ? ratio : 0);
    Loading = was;
}

void TGraphPropertiesWin::PullForm() {
    TGraphPropertiesForm& f = Model.Form;
    // Only the selected trace has edits still in the controls; those of other slots went into the
    // form when their rows were left.
    PullSlot();
    f.XY1Proportional = ckbXY1proportional->isChecked();
    f.ShiftY = ckbShiftY->isChecked();
    f.HideOCV = cbHideOCVpoints->isChecked();
    f.Title = ToWin1252(EdTitle->text());
    f.BackColor = ComboColor(ColorBoxBckGrdColor);
    f.AxesFontName = ComboText(cbFontName);
    f.AxesFontSize = spFontSize->value();
    f.TitleVisible = cbTitleVisible->isChecked();
    f.TitleFontName = ComboText(cbTitleFontName);
    f.TitleColor = ComboColor(ColorBoxTitleColor);
    f.TitleFontSize = spTitleFontSize->value();
    f.TitleFontStyle = cbTitleFontStyle->currentIndex();
    f.LegendVisible = cbLegendVisible->isChecked();
    f.LegendBackColor = ComboColor(ColorBoxLegendBckColor);
    f.LegendFontName = ComboText(cbLegendFontName);
    f.LegendFontSize = spLegendFontSize->value();
    f.LegendTransparency = trckBarLegendTransp->value();
    f.LegendPosition = cbLegendPosition->currentIndex();
    f.LegendFontStyle = cbLegendFontStyle->currentIndex();
    f.OriginVisible = ckbOriginVisible->isChecked();
    f.OriginColor = ComboColor(cmboOriginColor);
    f.OriginSize = edtOriginSize->value();
    f.OriginStyle = PenStyleCodeFromComboBox(cmboOriginStyle);
    for (size_t a = 0; a < 3; ++a) {
        TAxisForm& af = f.Axes[a];
        const TAxisControls& c = AxisCtl[a];
        // The dialog has no control for this, so each axis it pulls counts as visible.
        af.Visible = true;
        af.OwnTitle = c.Title->isChecked();
        af.Title = ToWin1252(c.TitleEdit->text());
        af.ManualScale = c.Scale->isChecked();
        // Bounds are taken over only for a manual scale, and only when their text differs from
        // what was shown. A bound with more digits than the field displays therefore keeps its
        // full precision if the user leaves it alone, while reading the text back would round it.
        // An edited text that is not a number becomes 0 through EditValue.
        if (af.ManualScale) {
            if (c.Min->text() != c.MinShown) af.Min = EditValue(c.Min);
            if (c.Max->text() != c.MaxShown) af.Max = EditValue(c.Max);
        }
        af.Scientific = c.Scientific->isChecked();
        af.Inverted = c.Invert->isChecked();
        af.ProcessOn = c.Process->isChecked();
        af.ProcessItem = c.ProcessCombo->currentIndex();
        af.Formula = ToWin1252(c.Formula->text());
        af.Grid = c.Grid->isChecked();
        af.GridColor = ComboColor(c.GridColor);
        af.GridStyle = PenStyleCodeFromComboBox(c.GridStyle);
    }
    f.Options.FastDisplay = ckbFastDiplayMode->isChecked();
    f.Options.FastDisplayPoints = nFastDisplayNb->value();
    f.Options.UnderSample = ckbUnderSample->isChecked();
    f.Options.UnderSamplePoints = nUnderSample->value();
    f.Options.Scroll = ckbScrollGraph->isChecked();
    f.Options.ScrollPoints = nScrollGraphPoints->value();
    f.AppliedCurrentConv = rbAppliedCurrentConv->isChecked();
    f.ScreenRatio = ComboText(cmboScreenFormat);
    for (int b = 0; b < kUnitBoxes; ++b)
        f.UnitOn[static_cast<size_t>(b)] = UnitRows[static_cast<size_t>(b)].Box->isChecked();
    for (int c = 0; c < kUnitCombos; ++c)
        f.UnitItem[static_cast<size_t>(c)] = UnitCombos[static_cast<size_t>(c)]->currentIndex();
    f.RefElectrode = cmboRefElectrode->currentIndex();
}

// Refills the style box and the buttons from the model. Loading is set because clearing the box,
// adding items and checking a radio button all emit signals, and the model would receive them as
// choices made by the user.
void TGraphPropertiesWin::ShowStyles() {
    const bool was = Loading;
    Loading = true;
    cmboGraphType->clear();
    for (int i = 0; i < static_cast<int>(Model.Styles.size()); ++i)
        cmboGraphType->addItem(FromWin1252(Model.Styles[static_cast<size_t>(i)].Style.GraphReprName.Str()));
    cmboGraphType->setCurrentIndex(Model.SelectedStyle);
    if (Model.UseStyles)
        rbtnGraphStyles->setChecked(true);
    else
        rbtnProperties->setChecked(true);
    // The model decides which style commands are possible at the moment; this only carries its
    // answer over to the widgets.
    const TGraphPropertiesModel::TStyleButtons b = Model.StyleButtons();
    cmboGraphType->setEnabled(b.Combo);
    btnAddGraphType->setEnabled(b.Add);
    btnDeletedGraphType->setEnabled(b.Delete);
    btnSetDefaultGraphType->setEnabled(b.Default);
    btnSaveGraphType->setEnabled(b.Save);
    cmboGraphType->update();
    Loading = was;
}

void TGraphPropertiesWin::UpdateVCL() {
    // Updating keeps a signal raised during the pass from starting a second pass inside it.
    // Loading skips the work while controls are being filled, when they hold a mix of old and new
    // values.
    if (Updating || Loading) return;
    Updating = true;
    ShowStyles();
    bbtnTraceDec->setEnabled(lstTracesList->isEnabled() && lstTracesList->currentRow() > 0);
    bbtnTraceInc->setEnabled(lstTracesList->isEnabled() &&
                             lstTracesList->currentRow() < lstTracesList->count() - 1);
    // Item 0 draws lines, 1 draws markers and 2 draws both, so the order of PlotStyleNames matters
    // here. With no selection the index is -1 and both groups are disabled.
    const int plot = cbTraceStyle->currentIndex();
    const bool lines = plot == 0 || plot == 2;
    const bool markers = plot == 1 || plot == 2;
    for (QWidget* w : std::initializer_list<QWidget*>{cmboLineStyle, cmboLineColor, spLinesSize})
        w->setEnabled(lines);
    for (QWidget* w : std::initializer_list<QWidget*>{cbMarkersStyle, cmboMarkerColor, spMarkersSize})
        w->setEnabled(markers);
    nFastDisplayNb->setEnabled(ckbFastDiplayMode->isEnabled() && ckbFastDiplayMode->isChecked());
    nUnderSample->setEnabled(ckbUnderSample->isEnabled() && ckbUnderSample->isChecked());
    nScrollGraphPoints->setEnabled(ckbScrollGraph->isEnabled() && ckbScrollGraph->isChecked());
    // Undersampling a single trace is offered only for the pure line style. With another style the
    // box is also unchecked and not just greyed, so the next pull stores it as off.
    cbUndersampling->setEnabled(plot == 0);
    if (!cbUndersampling->isEnabled()) cbUndersampling->setChecked(false);
    // The closed box draws the icon of its current item and does not use the delegate, so that
    // icon is remade here in the present marker colour. With no selection there is no item to
    // change.
    cbMarkersStyle->setItemIcon(
        cbMarkersStyle->currentIndex(),
        QIcon(MarkerPixmap(cbMarkersStyle->currentIndex(), ColorFromStored(ComboColor(cmboMarkerColor)))));
    ShowPenStyleSamples(cmboLineStyle, cmboLineColor);
    ShowPenStyleSamples(cmboOriginStyle, cmboOriginColor);
    for (TAxisControls& c : AxisCtl) {
        ShowPenStyleSamples(c.GridStyle, c.GridColor);
        c.TitleEdit->setEnabled(c.Title->isChecked());
        c.Min->setEnabled(c.Scale->isChecked());
        c.Max->setEnabled(c.Scale->isChecked());
        c.GridStyle->setEnabled(c.Grid->isChecked());
        c.GridColor->setEnabled(c.Grid->isChecked());
        c.ProcessCombo->setEnabled(c.Process->isChecked());
        // The formula field opens only for item 8 of the process list. The position is fixed here,
        // so inserting a process before it in FillProcessCombo requires the same change in this
        // line. The button follows the field.
        c.Formula->setEnabled(c.Process->isChecked() && c.ProcessCombo->currentIndex() == 8);
        c.FormulaButton->setEnabled(c.Formula->isEnabled());
    }
    const bool origin = ckbOriginVisible->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cmboOriginStyle, cmboOriginColor, edtOriginSize})
        w->setEnabled(origin);
    const bool legend = cbLegendVisible->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cbLegendPosition, cbLegendFontName, cbLegendFontStyle,
                                                      spLegendFontSize, ColorBoxLegendBckColor,
                                                      trckBarLegendTransp, lblTransparency})
        w->setEnabled(legend);
    const bool title = cbTitleVisible->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{EdTitle, cbTitleFontName, cbTitleFontStyle,
                                                      spTitleFontSize, ColorBoxTitleColor})
        w->setEnabled(title);
    for (const TUnitRow& row : UnitRows) {
        row.Unit->setEnabled(row.Box->isChecked());
        if (row.Divisor) row.Divisor->setEnabled(row.Box->isChecked());
    }
    Updating = false;
}

// ---- OK -----------------------------------------------------------------------------------------------

void TGraphPropertiesWin::OkClicked() {
    std::string message;
    int failedAxis = 0;
    // Copied into locals so that the callback holds the two values it needs and no pointer to the
    // dialog.
    TGraphSetupControler* controler = Controler;
    const bool convAtOpen = CurrentConvAtOpen;
    // The callback is handed to the model instead of being called afterwards, so the model decides
    // whether and when the setup reaches the graph. When it refuses to close, it fills in the
    // message and the number of the axis at fault. For a style list there is no graph and the
    // callback does nothing.
    const bool closes = Model.Ok(
        *SetupList,
        [controler, convAtOpen](const TGraphSetup& setup) {
            if (controler) ApplyGraphProperties(*controler, setup, convAtOpen);
        },
        message, failedAxis);
    if (!closes) {
        ShowFailure(message.c_str());
        // A refusal leads to the axes page, and the dialog stays open for a correction. failedAxis
        // counts from 1 and the tabs from 0, so axis 2 opens the second tab, Y1.
        SelectPage(1);
        PageControlAxes->setCurrentIndex(failedAxis - 1);
        return;
    }
    accept();
}

// ---- applying ------------------------------------------------------------------------------------------

namespace {

// The points an axis's process gives (its direction aside).
bool SameAxisValues(const TAxisStyle& a, const TAxisStyle& b) {
    if (a.ProcessID != b.ProcessID) return false;
    // The formula text counts only when both axes use the formula process. A text left over under
    // another process has no effect on the points and must not cause a rebuild.
    return a.ProcessID != kProcessFormula || a.ProcessExpr.Str() == b.ProcessExpr.Str();
}

} // namespace

// Applies the setup and compares the old with the new to see whether the traces must be rebuilt. A
// changed process, formula, unit, OCV hiding, XY1 proportion or current convention gives new
// values; an inverted axis forces a rebuild without them. A change of colour or font alone
// rebuilds nothing, which spares large traces the work.
void ApplyGraphProperties(TGraphSetupControler& controler, const TGraphSetup& setup, bool currentConvAtOpen) {
    // This has to be a copy. ApplySetup changes the current setup, and the comparison below needs
    // the values from before.
    const TGraphSetup before = controler.Current();
    bool rebuild = false, newValues = false;
    // The tools' lines, marks and cursors follow the rebuilt points (other units: the same points moved).
    const auto apply = [&] {
        controler.ApplySetup(setup, true);
        // The comparison uses the setup the controller now holds and not the one passed in, so it
        // reflects what was really applied.
        const TGraphSetup& now = controler.Current();
        // The current convention is not part of the setup. Its earlier value therefore comes in as
        // a parameter and is compared with the one in force now.
        newValues = !SameAxisValues(before.XAxis, now.XAxis) || !SameAxisValues(before.Y1Axis, now.Y1Axis) ||
                    !SameAxisValues(before.Y2Axis, now.Y2Axis) ||
                    before.Style.HideOCVpts != now.Style.HideOCVpts ||
                    before.Style.XY1prop != now.Style.XY1prop || !(before.Units == now.Units) ||
                    currentConvAtOpen != AppliedCurrentConv();
        rebuild = newValues || before.XAxis.Inverted != now.XAxis.Inverted ||
                  before.Y1Axis.Inverted != now.Y1Axis.Inverted ||
                  before.Y2Axis.Inverted != now.Y2Axis.Inverted;
        if (rebuild && controler.TracesList()) {
            controler.TracesList()->List().RebuildAll(true, true);
            controler.RefreshTraceTitles();
        }
    };
    // If a wrapper is set, apply runs inside it. The wrapper must call it before returning,
    // because apply works on this function's locals by reference, and rebuild and newValues are
    // read straight afterwards.
    if (controler.RebuildKeepingTools)
        controler.RebuildKeepingTools(apply);
    else
        apply();
    // The axes that follow the data are scaled to the points the graph now shows (rebuilt traces hold
    // other values: units, processes, points left out); a scale set by hand keeps its bounds.
    if (setup.XAxis.AutoScale && setup.Y1Axis.AutoScale && setup.Y2Axis.AutoScale) {
        // With all three axes automatic, one call scales them together, even if no values changed.
        // Otherwise each automatic axis is scaled by itself, and only after new values: with X set
        // by hand and new units, Y1 and Y2 are rescaled and X is left alone.
        controler.AutoScale(TGraphSetupControler::kAutoScaleAll);
    } else if (newValues) {
        if (setup.XAxis.AutoScale) controler.AutoScale(TGraphSetupControler::kAutoScaleX);
        if (setup.Y1Axis.AutoScale) controler.AutoScale(TGraphSetupControler::kAutoScaleY1);
        if (setup.Y2Axis.AutoScale) controler.AutoScale(TGraphSetupControler::kAutoScaleY2);
    }
    // The open analysis tool works on the rebuilt points (new units, log scale, processes).
    if (!rebuild || !controler.TracesList()) return;
    const TChartTrace* selected = controler.TracesList()->SelectedTrace();
    // A recalculation needs a selected trace that has a selection on the graph. Either service may
    // be unset, so each is tested as it is fetched.
    if (selected && selected->ModelTrace().HasGraphSelection())
        if (const auto calculate = GraphModelServices().AnalysisCalculate.Get()) calculate(false);
    // The open page's selection shows the rebuilt points (their units, their process).
    if (const auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
}

// ---- entry points ---------------------------------------------------------------------------------------

namespace {
// A registered service can stand in for exec. It has to return the same codes, because both
// callers compare the result with QDialog::Accepted.
int ShowGraphPropertiesModal(TGraphPropertiesWin& w) {
    const auto show = GraphWinServices().GraphPropertiesModal.Get();
    return show ? show(w) : w.exec();
}

// The single dialog, created on first use and then reused. The QPointer turns null if the dialog
// is destroyed by other means, so the visibility tests below never reach a freed window.
QPointer<TGraphPropertiesWin> gWin;
// Registered to run while the application object is being destroyed, because a widget must not
// outlive it. If the dialog is already gone the pointer is null and the delete does nothing.
void FreeGraphPropertiesWin() {
    delete gWin.data();
}
} // namespace

TGraphPropertiesWin& GraphPropertiesWin() {
    if (!gWin) {
        gWin = new TGraphPropertiesWin;
        qAddPostRoutine(FreeGraphPropertiesWin);
    }
    return *gWin;
}

bool ShowGraphProperties(TGraphSetupControler* controler) {
    if (!controler) return false;
    // The instance is shared, so a request made while it is open is refused. Opening it again
    // would replace the values the user is editing.
    if (gWin && gWin->isVisible()) return false;
    TGraphPropertiesWin& w = GraphPropertiesWin();
    // Recorded before the dialog runs, since OK can change the convention. OkClicked passes it on
    // to ApplyGraphProperties for the comparison.
    w.CurrentConvAtOpen = AppliedCurrentConv();
    w.OpenForGraph(controler);
    return ShowGraphPropertiesModal(w) == QDialog::Accepted;
}

// Returns 0 when the dialog was not shown, 1 after OK and 2 when it was closed in another way.
// styleIndex is written only in the case of 1, so after a cancel the caller's value is unchanged.
int ShowGraphPropertiesDlg(TGraphSetupList* list, int& styleIndex) {
    if (!list) return 0;
    if (gWin && gWin->isVisible()) return 0;
    TGraphPropertiesWin& w = GraphPropertiesWin();
    w.OpenForList(list, styleIndex);
    if (ShowGraphPropertiesModal(w) != QDialog::Accepted) return 2;
    styleIndex = w.ChosenStyle();
    return 1;
}

void GraphPropertiesCommand(TTeeGraph& graph, bool chart3D) {
    // Refused before anything is switched off, so a running fit keeps its settings and the graph
    // keeps refreshing.
    if (graph.FitRunning) {
        foundation::ReportMessageDefault("Cannot change the graph properties while a fit is running !", true);
        return;
    }
    TGraphSetupControler* controler = chart3D ? graph.Controler3D() : graph.Controler();
    // Refreshing stays off while the dialog is open and its setup is applied. Both blocks below
    // catch all exceptions, so the line that turns it on again is reached after a failure too.
    graph.RefreshEnabled = false;
    try {
        // A null controler makes ShowGraphProperties return false, so the code inside may use it
        // without a test.
        if (ShowGraphProperties(controler) && !chart3D) {
            // The range changes come before the styles are saved, because the save takes the
            // ranges as they stand at that moment.
            controler->SetXExtended(false);
            // The graph's style file holds the ranges the chart shows.
            controler->ApplyEqualScale(true, false);
            // The user's OK: a style that cannot be kept with its file is told.
            if (auto* window = dynamic_cast<TTeeGraphWin*>(graph.GraphWin()))
                window->SaveGraphStylesOrTell();
            else if (graph.GraphWin())
                graph.GraphWin()->SaveGraphStyles();
        }
    } catch (...) { // the chart form's commands end quietly
    }
    // This part runs after a cancel or a failure as well as after OK. It has its own try, so an
    // error in the dialog does not skip it and an error here does not leave refreshing off.
    try {
        if (!chart3D && graph.GraphWin()) graph.GraphWin()->FillRepresentationList();
        if (controler) controler->ApplyEqualScale(true, false);
    } catch (...) {
    }
    graph.RefreshEnabled = true;
}

} // namespace lu::graphs
