/*
 * Lets the user browse, edit, add and remove graph representations, each of which ties axis
 * variables and processes to a graphic style and techniques. The dialog works on private copies of
 * the standard and user lists, and only a successful OK assigns them back to the shared ones.
 * CurrentIndex names the list row whose record the controls show. GetCurrentRepresentation turns
 * it into a list and an index, ShowRepresentation fills the controls from the record, and
 * StoreEdits writes them back. StoreEdits must therefore run before CurrentIndex moves or the
 * controls are reloaded. Showing mutes the change handlers while code, not the user, sets the
 * controls.
 */
#include "graphs/windows/ui/UsersRepresentationWin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "datafiles/VarAvailability.h"
#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnits.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/GraphSetup.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TechSelFrm.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "catalogue/TechniqueTables.h"

namespace lu::graphs {

namespace {

constexpr const char* kRepWinClass = "TUsersRepresentationWin";
// Both the text shown and the key looked up: SelectVariableInCombo finds the entry of variable 0
// by this exact text, so the combo boxes must be filled from the same constant.
constexpr const char* kRepNone = "<None>";
// The representation whose formulas the process items show when nothing is selected.
constexpr const char* kRepFallbackName = "Ewe vs. t";
// The grey of the "<None>" items.
constexpr uint32_t kRepNoneGrey = 10070188;

// The constant keeps red in its low byte, then green, then blue: 10070188 splits into 172, 168 and
// 153, a light warm grey.
QColor RepNoneColor() {
    return QColor(kRepNoneGrey & 0xFF, (kRepNoneGrey >> 8) & 0xFF, (kRepNoneGrey >> 16) & 0xFF);
}

// A combo box as the process routines see it.
class TRepComboItems final : public foundation::IComboItems {
public:
    // The box is borrowed, not owned. The adapters here are short-lived locals around a combo box
    // that belongs to its Qt parent.
    explicit TRepComboItems(QComboBox* box) : Box(box) {}
    void Clear() override { Box->clear(); }
    void Add(const std::string& text) override { Box->addItem(platform::FromWin1252(text)); }
    int Count() const override { return Box->count(); }
    // Gives the raw item text, which for a process chooser is the code digit and not the title
    // painted on screen. A position out of range gives an empty string.
    std::string Item(int position) const override {
        return position >= 0 && position < Box->count() ? platform::ToWin1252(Box->itemText(position))
                                                        : std::string();
    }
    int ItemIndex() const override { return Box->currentIndex(); }
    // A position out of range clears the selection instead of leaving the previous one.
    void SetItemIndex(int position) override {
        Box->setCurrentIndex(position >= 0 && position < Box->count() ? position : -1);
    }

private:
    QComboBox* Box;
};

// Cuts by bytes. The callers pass Windows-1252 text, one byte per character, so a cut cannot split
// a character.
std::string CutRepName(std::string name, size_t length) {
    if (name.size() > length) name.resize(length);
    return name;
}

// A process chooser: its items hold the codes "0".."9" and show the process titles; while closed,
// code 9 shows the axis's formula.
class TRepProcessCombo : public QComboBox {
public:
    // The formula is taken as a function, not as text, because it depends on the representation
    // selected at the moment of painting.
    TRepProcessCombo(std::string axisName, std::function<std::string()> formula, QWidget* parent)
        : QComboBox(parent), AxisName(std::move(axisName)), Formula(std::move(formula)) {}
    // The title for the open list. The stored item text stays the code, which SelectProcessInCombo
    // and ProcessOfCombo depend on.
    std::string ItemTitle(int index) const {
        return ProcessComboItemText(platform::ToWin1252(itemText(index)), AxisName, Formula(), false);
    }
    std::string ClosedText() const {
        if (currentIndex() < 0) return std::string();
        return ProcessComboItemText(platform::ToWin1252(currentText()), AxisName, Formula(), true);
    }
    std::string AxisName;

protected:
    // The standard painting would show the bare code digit, so the option's text is replaced by
    // the closed title before the frame and the label are drawn. The item itself is not touched.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText = platform::FromWin1252(ClosedText());
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

private:
    std::function<std::string()> Formula;
};

// Paints the titles in the drop-down list, where the combo box's own paintEvent has no effect.
// Only the display option is changed, never the model.
class TRepProcessDelegate : public QStyledItemDelegate {
public:
    // The combo box is also the QObject parent: setItemDelegate does not take ownership, so this
    // is what frees the delegate.
    TRepProcessDelegate(TRepProcessCombo* combo) : QStyledItemDelegate(combo), Combo(combo) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = platform::FromWin1252(Combo->ItemTitle(index.row()));
        if (index.row() == 0) option->palette.setColor(QPalette::Text, RepNoneColor());
    }

private:
    TRepProcessCombo* Combo;
};

// Draws the small sketch of the axes layout: 3 gives two frames one above the other, 2 one frame
// with a right axis and two curves, and any other value one frame with a single curve.
QPixmap AxesPixmap(int picture) {
    QPixmap pixmap(120, 80);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    auto frame = [&](QRect r, bool rightAxis, QColor y1, QColor y2, bool both) {
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.bottomLeft(), r.topLeft());
        if (rightAxis) p.drawLine(r.bottomRight(), r.topRight());
        const int w = r.width(), h = r.height();
        QPolygon rising, falling;
        // Integer arithmetic keeps both curves inside the frame. For the 62 pixel high frame with
        // its bottom at 69, the rising curve ends at 69 - 51 - 2 = 16 and the falling one at 8 + 3
        // + 44 = 55.
        for (int i = 0; i <= 10; ++i) {
            rising << QPoint(r.left() + i * w / 10, r.bottom() - (i * i * h) / 120 - 2);
            falling << QPoint(r.left() + i * w / 10, r.top() + 3 + (i * h) / 14);
        }
        p.setPen(QPen(y1, 1.5));
        p.drawPolyline(rising);
        if (both) {
            p.setPen(QPen(y2, 1.5));
            p.drawPolyline(falling);
        }
    };
    if (picture == 3) {
        frame(QRect(14, 6, 92, 28), false, Qt::blue, Qt::blue, false);
        p.setPen(QPen(Qt::red, 1.5));
        frame(QRect(14, 44, 92, 28), false, Qt::red, Qt::red, false);
    } else {
        frame(QRect(14, 8, 92, 62), picture == 2, Qt::blue, Qt::red, picture == 2);
    }
    return pixmap;
}

// Selects by title, since the items carry no variable number. Variable 0 is looked up as "<None>",
// which only the Y2 box holds, so in the X and Y1 boxes it leaves nothing selected.
void SelectVariableInCombo(QComboBox* combo, int16_t var) {
    const std::string title = var == 0 ? std::string(kRepNone) : datafiles::GetVarTitle(var);
    int found = combo->findText(platform::FromWin1252(title), Qt::MatchExactly);
    // A variable that is not offered itself may be shown by an equivalent one of its group. The
    // box then holds the title of that equivalent, and StoreEdits reads its number back for a user
    // representation.
    if (found < 0 && var != 0) {
        datafiles::TVarEquivGroup group{};
        int slotCount = 0;
        if (datafiles::GetVarEquivGroup(var, group, slotCount))
            for (int16_t other : group) {
                // Zero entries of the group are no variables, and the variable itself has already
                // been searched for.
                if (other == 0 || other == var) continue;
                found =
                    combo->findText(platform::FromWin1252(datafiles::GetVarTitle(other)), Qt::MatchExactly);
                if (found >= 0) break;
            }
    }
    // With no match at all, found is -1 and the box shows no selection.
    combo->setCurrentIndex(found);
}

// Searches the code digit, not the visible title: code 3 looks for the item "3". A code that is
// not among the items clears the selection.
void SelectProcessInCombo(QComboBox* combo, uint8_t code) {
    combo->setCurrentIndex(combo->findText(QString::number(code)));
}

// The reverse of SelectProcessInCombo. With nothing selected the text is empty, toInt fails and
// the result is kProcessNone; a number outside kProcessNone to kProcessFormula gives the same.
uint8_t ProcessOfCombo(const QComboBox* combo) {
    bool ok = false;
    const int code = combo->currentText().toInt(&ok);
    return ok && code >= kProcessNone && code <= kProcessFormula ? static_cast<uint8_t>(code)
                                                                 : static_cast<uint8_t>(kProcessNone);
}

QComboBox* VariableCombo(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(QStringLiteral("variable"));
    box->setProperty("Tag", 1);
    return box;
}

} // namespace

// The order here is the order of the entries in the three variable boxes. It also decides which
// variable VarIdFromTitle returns if two titles are equal, as the first match wins.
const std::array<int16_t, kRepresentationVariableCount>& RepresentationVariables() {
    static const std::array<int16_t, kRepresentationVariableCount> variables = {
        4,   19, 20, 5,  6,  9,  27, 79,  8,   66,  67,  68,  13,  14,  70,
        74,  24, 69, 80, 39, 32, 37, 38,  36,  35,  119, 120, 121, 122, 100,
        101, 99, 98, 33, 96, 34, 78, 169, 173, 172, 161, 128, 129, 130, 170};
    return variables;
}

// Returns 0, the value for "no variable", when no offered variable has this title. That is how
// "<None>" in the Y2 box comes back as 0. Case is ignored.
int16_t VarIdFromTitle(const std::string& title) {
    const QString text = platform::FromWin1252(title);
    for (int16_t var : RepresentationVariables())
        if (platform::FromWin1252(datafiles::GetVarTitle(var)).compare(text, Qt::CaseInsensitive) == 0)
            return var;
    return 0;
}

TUsersRepresentationWin::TUsersRepresentationWin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UsersRepresentationWin"));
    setWindowTitle(QStringLiteral("Graph Representations"));
    // All editing goes to these copies, so closing with Cancel leaves the shared lists as they
    // were.
    UserCopy.Assign(UserRepresentations());
    StandardCopy.Assign(StandardRepresentations());

    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    RepresentationList = new QListWidget(this);
    RepresentationList->setObjectName(QStringLiteral("RepresentationList"));
    RepresentationList->setMinimumWidth(200);
    body->addWidget(RepresentationList);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(BuildRepresentationPage(), QStringLiteral("Representation"));
    PageControl1->addTab(BuildAdvancedPage(), QStringLiteral("Advanced"));
    body->addWidget(PageControl1, 1);
    layout->addLayout(body, 1);
    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(bAdd, "bAdd", "&Add");
    button(bRemove, "bRemove", "&Remove");
    buttons->addStretch(1);
    button(bOK, "bOK", "&OK");
    button(bCancel, "bCancel", "&Cancel");
    layout->addLayout(buttons);

    // The boxes can be filled only now, because the two page builders above create them. The
    // handlers are connected further down, so filling triggers none of them.
    FillGraphTypeCombo();
    // "<None>" goes in first and only into Y2, so that an index above 0 means a second Y variable
    // is chosen. The handler of cY2 and UpdateAxesPicture test exactly that.
    cY2->addItem(QString::fromLatin1(kRepNone));
    cY2->setItemData(0, RepNoneColor(), Qt::ForegroundRole);
    for (int16_t var : RepresentationVariables()) {
        const QString title = platform::FromWin1252(datafiles::GetVarTitle(var));
        for (QComboBox* box : {cX, cY1, cY2})
            box->addItem(title);
    }
    for (QComboBox* box : {cmboXprocess, cmboY1process, cmboY2process}) {
        TRepComboItems adapter(box);
        FillProcessCodeCombo(adapter, kProcessNone);
    }
    FillList();

    connect(RepresentationList, &QListWidget::currentRowChanged, this, [this] {
        if (!Showing) RepresentationListClick();
    });
    connect(tName, &QLineEdit::textChanged, this, [this] {
        if (!Showing) StoreEdits();
    });
    // The box is captured by value, because the loop variable is gone when the signal arrives.
    for (QComboBox* box : {cmboXprocess, cmboY1process, cmboY2process})
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
            if (!Showing) ProcessChanged(box);
        });
    // Only the look is refreshed here. The chosen variable stays in the box until the next
    // StoreEdits reads it.
    connect(cY2, &QComboBox::currentIndexChanged, this, [this] {
        if (Showing) return;
        ckbseparate->setEnabled(cY2->currentIndex() > 0);
        UpdateAxesPicture();
    });
    connect(ckbseparate, &QCheckBox::toggled, this, [this] {
        if (!Showing) UpdateAxesPicture();
    });
    connect(btnEditGraphStyle, &QPushButton::clicked, this, [this] { btnEditGraphStyleClick(); });
    connect(btnTechEdit, &QPushButton::clicked, this, [this] { btnTechEditClick(); });
    connect(btnTechClear, &QPushButton::clicked, this, [this] { btnTechClearClick(); });
    connect(bAdd, &QPushButton::clicked, this, [this] { bAddClick(); });
    connect(bRemove, &QPushButton::clicked, this, [this] { bRemoveClick(); });
    connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    // No record is shown yet, so the StoreEdits inside RepresentationListClick must find nothing
    // to write; otherwise the freshly filled boxes would overwrite a record. The row is set with
    // signals blocked and the handler then called directly, so it runs exactly once, even for an
    // empty list.
    CurrentIndex = -1;
    {
        const QSignalBlocker block(RepresentationList);
        RepresentationList->setCurrentRow(0);
    }
    RepresentationListClick();
}

TUsersRepresentationWin::~TUsersRepresentationWin() {
    // The technique selection form is obtained through GetTechSelFrm and is not a child made here,
    // so it is released together with this dialog.
    FreeTechSelFrm();
}

// Creates the page without a parent; addTab hands it to the tab control. The controls are only
// created here, and their entries come later in the constructor.
QWidget* TUsersRepresentationWin::BuildRepresentationPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Name"), page), 0, 0);
    tName = new QLineEdit(page);
    tName->setObjectName(QStringLiteral("tName"));
    // The same limit as the cut in StoreEdits, so a typed name is not shortened when it is stored.
    tName->setMaxLength(static_cast<int>(kRepresentationNameCapacity));
    tName->setProperty("Tag", 1);
    grid->addWidget(tName, 0, 1, 1, 2);
    // Makes the function that gives a process box its formula. The axis name is copied into the
    // inner lambda because the argument does not outlive this call, and the record is looked up
    // again at each use, so a repaint shows the formula as it stands.
    auto formulaOf = [this](const std::string& axis) {
        return [this, axis]() -> std::string {
            TGraphRepresentationManager* list = nullptr;
            int index = -1;
            bool isUser = false;
            TGraphRepresentation rec;
            if (GetCurrentRepresentation(list, index, isUser)) {
                rec = list->GetRepresentation(index);
            } else {
                // With nothing selected, the formulas come from the fallback representation, or
                // from a default record if that name is not in the standard list.
                int found = -1;
                if (StandardCopy.FindByName(kRepFallbackName, found))
                    rec = StandardCopy.GetRepresentation(found);
            }
            return axis == "X" ? rec.XFormula : axis == "Y1" ? rec.Y1Formula : rec.Y2Formula;
        };
    };
    auto process = [&](const char* name, const char* axis) {
        auto* box = new TRepProcessCombo(axis, formulaOf(axis), page);
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(QStringLiteral("axis process"));
        box->setProperty("Tag", 1);
        box->setItemDelegate(new TRepProcessDelegate(box));
        box->setMinimumWidth(150);
        return box;
    };
    cX = VariableCombo(page, "cX");
    cY1 = VariableCombo(page, "cY1");
    cY2 = VariableCombo(page, "cY2");
    cmboXprocess = process("cmboXprocess", "X");
    cmboY1process = process("cmboY1process", "Y1");
    cmboY2process = process("cmboY2process", "Y2");
    const char* labels[] = {"X  axis", "Y1 axis", "Y2 axis"};
    QComboBox* vars[] = {cX, cY1, cY2};
    QComboBox* processes[] = {cmboXprocess, cmboY1process, cmboY2process};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), page), i + 1, 0);
        grid->addWidget(vars[i], i + 1, 1);
        grid->addWidget(processes[i], i + 1, 2);
    }
    ckbseparate = new QCheckBox(QStringLiteral("separate traces"), page);
    ckbseparate->setObjectName(QStringLiteral("ckbseparate"));
    grid->addWidget(ckbseparate, 4, 1);
    ImageAxes = new QLabel(page);
    ImageAxes->setObjectName(QStringLiteral("ImageAxes"));
    ImageAxes->setPixmap(AxesPixmap(1));
    grid->addWidget(ImageAxes, 5, 1, 1, 2, Qt::AlignLeft);
    grid->setRowStretch(6, 1);
    return page;
}

QWidget* TUsersRepresentationWin::BuildAdvancedPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto* layout = new QVBoxLayout(page);
    auto* style = new QGroupBox(QStringLiteral("Graphic style association"), page);
    auto* sl = new QHBoxLayout(style);
    sl->addWidget(new QLabel(QStringLiteral("Style"), style));
    cmboGraphType = new QComboBox(style);
    cmboGraphType->setObjectName(QStringLiteral("cmboGraphType"));
    cmboGraphType->setMinimumWidth(160);
    sl->addWidget(cmboGraphType, 1);
    btnEditGraphStyle = new QPushButton(QStringLiteral("Edit..."), style);
    btnEditGraphStyle->setObjectName(QStringLiteral("btnEditGraphStyle"));
    btnEditGraphStyle->setAutoDefault(false);
    sl->addWidget(btnEditGraphStyle);
    layout->addWidget(style);
    auto* techniques = new QGroupBox(QStringLiteral("Technique(s) association "), page);
    auto* tl = new QGridLayout(techniques);
    tl->addWidget(new QLabel(QStringLiteral("Selected techniques :"), techniques), 0, 0, 1, 2);
    TechniquesListView = new QListWidget(techniques);
    TechniquesListView->setObjectName(QStringLiteral("TechniquesListView"));
    // The list only displays the techniques; they are changed through the Edit and Clear buttons.
    TechniquesListView->setSelectionMode(QAbstractItemView::NoSelection);
    tl->addWidget(TechniquesListView, 1, 0, 3, 1);
    btnTechEdit = new QPushButton(QStringLiteral("Edit..."), techniques);
    btnTechEdit->setObjectName(QStringLiteral("btnTechEdit"));
    btnTechEdit->setAutoDefault(false);
    btnTechClear = new QPushButton(QStringLiteral("Clear"), techniques);
    btnTechClear->setObjectName(QStringLiteral("btnTechClear"));
    btnTechClear->setAutoDefault(false);
    tl->addWidget(btnTechEdit, 1, 1);
    tl->addWidget(btnTechClear, 2, 1);
    layout->addWidget(techniques, 1);
    return page;
}

// Position 0 is "<None>", so graph setup i stands at position i + 1. Refilling loses the
// selection, which the caller has to set again.
void TUsersRepresentationWin::FillGraphTypeCombo() {
    const QSignalBlocker block(cmboGraphType);
    cmboGraphType->clear();
    cmboGraphType->addItem(QString::fromLatin1(kRepNone));
    const TGraphSetupList& setups = GraphSetupList();
    for (int i = 0; i < setups.Count(); ++i) {
        TGraphSetup setup;
        setups.GetStyle(i, setup);
        cmboGraphType->addItem(platform::FromWin1252(setup.Style.GraphReprName.Str()));
    }
    btnEditGraphStyle->setEnabled(setups.Count() >= 1);
}

// The number of standard rows at the top of the list. The standard representation at index 0 is
// not listed, hence the minus one, and an empty list gives 0 rather than -1.
int TUsersRepresentationWin::StandardListed() const {
    return std::max(0, StandardCopy.Count() - 1);
}

// Standard representations from index 1 come first, then the user's in blue.
// GetCurrentRepresentation decodes rows by this very order, so the two must change together.
void TUsersRepresentationWin::FillList() {
    const QSignalBlocker block(RepresentationList);
    RepresentationList->clear();
    for (int i = 1; i < StandardCopy.Count(); ++i)
        RepresentationList->addItem(platform::FromWin1252(StandardCopy.GetRepresentation(i).Name));
    for (int i = 0; i < UserCopy.Count(); ++i) {
        RepresentationList->addItem(platform::FromWin1252(UserCopy.GetRepresentation(i).Name));
        RepresentationList->item(RepresentationList->count() - 1)->setForeground(Qt::blue);
    }
}

// Ignores case and takes the first match, so a standard name wins over an equal user name. The row
// change runs the list handler, which loads the record; without a match the selection stays.
void TUsersRepresentationWin::SelectName(const std::string& name) {
    const QString text = platform::FromWin1252(name);
    for (int i = 0; i < RepresentationList->count(); ++i)
        if (RepresentationList->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) {
            RepresentationList->setCurrentRow(i);
            return;
        }
}

// Translates CurrentIndex into a list and an index in it. With 10 standard representations 9 are
// listed: row 0 is standard 1, row 8 is standard 9, and row 9 is user 0. The results may be used
// only when it returns true; with no current row they are left unset.
bool TUsersRepresentationWin::GetCurrentRepresentation(TGraphRepresentationManager*& list, int& index,
                                                       bool& isUser) {
    if (CurrentIndex < 0) return false;
    isUser = CurrentIndex >= StandardListed();
    list = isUser ? &UserCopy : &StandardCopy;
    index = isUser ? CurrentIndex - StandardListed() : CurrentIndex + 1;
    return list->IsValidIndex(index);
}

// Loads the record of the selected row. CurrentIndex still names the previous row when StoreEdits
// runs, so pending edits go to the record they were made on; moving it first would write them into
// the newly selected one.
void TUsersRepresentationWin::RepresentationListClick() {
    foundation::GuardedVoid(kRepWinClass, "RepresentationListClick", {}, [&] {
        StoreEdits();
        CurrentIndex = RepresentationList->currentRow();
        TGraphRepresentationManager* list = nullptr;
        int index = -1;
        bool isUser = false;
        if (!GetCurrentRepresentation(list, index, isUser)) {
            // No valid record is behind the row: CurrentIndex goes back to -1 so that a later
            // StoreEdits writes nothing from the emptied controls.
            CurrentIndex = -1;
            Showing = true;
            tName->clear();
            for (QComboBox* box : {cX, cY1, cY2, cmboXprocess, cmboY1process, cmboY2process})
                box->setCurrentIndex(-1);
            Showing = false;
            return;
        }
        ShowRepresentation(list->GetRepresentation(index), isUser);
    });
}

void TUsersRepresentationWin::ShowRepresentation(const TGraphRepresentation& rec, bool isUser) {
    // Without this, setting the name would fire StoreEdits while the other controls still hold the
    // previous record, and mix the two.
    Showing = true;
    tName->setText(platform::FromWin1252(rec.Name));
    SelectVariableInCombo(cX, rec.XVar);
    SelectVariableInCombo(cY1, rec.Y1Var);
    SelectVariableInCombo(cY2, rec.Y2Var);
    SelectProcessInCombo(cmboXprocess, rec.XProcess);
    SelectProcessInCombo(cmboY1process, rec.Y1Process);
    SelectProcessInCombo(cmboY2process, rec.Y2Process);
    // The name, variables and processes of a standard representation are read-only. Its style,
    // trace separation and techniques stay editable, which is why StoreEdits writes standard
    // records too.
    for (QWidget* tagged :
         std::initializer_list<QWidget*>{tName, cX, cY1, cY2, cmboXprocess, cmboY1process, cmboY2process})
        tagged->setEnabled(isUser);
    bRemove->setEnabled(isUser);
    ckbseparate->setEnabled(rec.Y2Var != 0);
    const int style = cmboGraphType->findText(platform::FromWin1252(rec.GraphType), Qt::MatchExactly);
    // Position 0 is "<None>", used for an empty style name as well as for one that is no longer in
    // the setup list.
    cmboGraphType->setCurrentIndex(rec.GraphType.empty() || style < 1 ? 0 : style);
    ckbseparate->setChecked(rec.SeparateTraces != 0);
    // Must come after both the Y2 box and the check box are set, as the picture is derived from
    // them.
    UpdateAxesPicture();
    TechniquesListView->clear();
    // The count is limited to the slots that exist, so a bad count in a record cannot read past
    // the technique array.
    for (int slot = 1; slot <= std::clamp(rec.TechniqueCount, 0, kRepresentationTechniqueSlots); ++slot)
        TechniquesListView->addItem(platform::FromWin1252(
            catalogue::TechniqueTables().TechniqueShortName(rec.Techniques[static_cast<size_t>(slot - 1)])));
    Showing = false;
}

// Writes the controls into the current record of the working copies, or does nothing without one.
// It starts from the stored record, so what the controls do not hold, such as the formulas and
// techniques, is kept.
void TUsersRepresentationWin::StoreEdits() {
    foundation::GuardedVoid(kRepWinClass, "StoreEdits", {}, [&] {
        TGraphRepresentationManager* list = nullptr;
        int index = -1;
        bool isUser = false;
        if (!GetCurrentRepresentation(list, index, isUser)) return;
        TGraphRepresentation rec = list->GetRepresentation(index);
        // The controls behind these fields are disabled for a standard representation, whose
        // stored values are left alone.
        if (isUser) {
            rec.Name = CutRepName(platform::ToWin1252(tName->text()), kRepresentationNameCapacity);
            rec.XVar = VarIdFromTitle(platform::ToWin1252(cX->currentText()));
            rec.Y1Var = VarIdFromTitle(platform::ToWin1252(cY1->currentText()));
            rec.Y2Var = VarIdFromTitle(platform::ToWin1252(cY2->currentText()));
            rec.XProcess = ProcessOfCombo(cmboXprocess);
            rec.Y1Process = ProcessOfCombo(cmboY1process);
            rec.Y2Process = ProcessOfCombo(cmboY2process);
        }
        rec.GraphType = cmboGraphType->currentIndex() <= 0
                            ? std::string()
                            : platform::ToWin1252(cmboGraphType->currentText());
        rec.SeparateTraces = ckbseparate->isChecked() ? 1 : 0;
        list->Replace(index, rec);
        // Keeps the row's caption in step while the name is typed, since each change of tName
        // comes through here.
        QListWidgetItem* item = RepresentationList->item(CurrentIndex);
        if (item && item->text() != tName->text()) item->setText(tName->text());
    });
}

// Serves all three process boxes. The pointers lead into the local record, so the code and formula
// that SelectProcessCode leaves there are saved by the Replace below. Other pending edits stay in
// their controls.
void TUsersRepresentationWin::ProcessChanged(QComboBox* combo) {
    foundation::GuardedVoid(kRepWinClass, "cmboXprocessChange", {}, [&] {
        TGraphRepresentationManager* list = nullptr;
        int index = -1;
        bool isUser = false;
        if (!GetCurrentRepresentation(list, index, isUser)) return;
        TGraphRepresentation rec = list->GetRepresentation(index);
        uint8_t* code = &rec.XProcess;
        std::string* formula = &rec.XFormula;
        std::string axis = "X";
        if (combo == cmboY1process) {
            code = &rec.Y1Process;
            formula = &rec.Y1Formula;
            axis = "Y1";
        } else if (combo == cmboY2process) {
            code = &rec.Y2Process;
            formula = &rec.Y2Formula;
            axis = "Y2";
        }
        // The adapter can move the selection of this same box, which would otherwise call
        // ProcessChanged again from within.
        Showing = true;
        TRepComboItems adapter(combo);
        SelectProcessCode(adapter, axis, *code, *formula);
        Showing = false;
        list->Replace(index, rec);
        // The formula can change while the selected code stays the same, and then Qt sees no
        // reason to repaint the closed box.
        combo->update();
    });
}

// Without a Y2 variable the picture is 1, whatever the check box says; with one it is 3 for
// separate traces and 2 for a shared frame.
void TUsersRepresentationWin::UpdateAxesPicture() {
    const bool y2 = cY2->currentIndex() > 0;
    Picture = !y2 ? 1 : ckbseparate->isChecked() ? 3 : 2;
    ImageAxes->setPixmap(AxesPixmap(Picture));
    ImageAxes->setProperty("Picture", Picture);
}

// Adds a copy of the current representation, standard or user, to the user list. StoreEdits comes
// first so that the copy includes what was just changed.
void TUsersRepresentationWin::bAddClick() {
    foundation::GuardedVoid(kRepWinClass, "bAddClick", {}, [&] {
        StoreEdits();
        TGraphRepresentationManager* list = nullptr;
        int index = -1;
        bool isUser = false;
        if (!GetCurrentRepresentation(list, index, isUser)) return;
        TGraphRepresentation rec = list->GetRepresentation(index);
        // Numbered from the current count: with two user representations the new one is "user #3".
        rec.Name = CutRepName("user #" + std::to_string(UserCopy.Count() + 1), kRepresentationNameCapacity);
        UserCopy.Add(rec);
        {
            const QSignalBlocker block(RepresentationList);
            RepresentationList->addItem(platform::FromWin1252(rec.Name));
            RepresentationList->item(RepresentationList->count() - 1)->setForeground(Qt::blue);
        }
        // Outside the blocker on purpose: this row change loads the new record through the list
        // handler, which needs it to be in UserCopy already.
        RepresentationList->setCurrentRow(RepresentationList->count() - 1);
    });
}

void TUsersRepresentationWin::bRemoveClick() {
    foundation::GuardedVoid(kRepWinClass, "bRemoveClick", {}, [&] {
        TGraphRepresentationManager* list = nullptr;
        int index = -1;
        bool isUser = false;
        if (!GetCurrentRepresentation(list, index, isUser) || !isUser) return;
        const std::string question = "Remove '" + platform::ToWin1252(tName->text()) + "' representation ?";
        if (foundation::MyMessageBox(question, foundation::kProductCaption,
                                     platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDNO)
            return;
        const int row = CurrentIndex;
        UserCopy.Delete(index);
        // The deleted record's values are still in the controls, and the next user record has
        // moved into its index. Clearing CurrentIndex keeps the StoreEdits in
        // RepresentationListClick from writing them over that record.
        CurrentIndex = -1;
        {
            const QSignalBlocker block(RepresentationList);
            delete RepresentationList->takeItem(row);
            // Stays on the same row, or takes the new last one. Of 5 rows, removing row 3 selects
            // row 3 again, while removing row 4 selects row 3.
            RepresentationList->setCurrentRow(std::min(row, RepresentationList->count() - 1));
        }
        RepresentationListClick();
    });
}

// Checks the user representations in list order and stops at the first failure, with the dialog
// still open and the shared lists unchanged. Standard ones need no check, as their names and
// variables cannot be edited here.
void TUsersRepresentationWin::bOKClick() {
    foundation::GuardedVoid(kRepWinClass, "bOKClick", {}, [&] {
        StoreEdits();
        for (int u = 0; u < UserCopy.Count(); ++u) {
            const TGraphRepresentation rec = UserCopy.GetRepresentation(u);
            const char* failure = nullptr;
            int standard = -1;
            if (rec.Name.empty())
                failure = "You must enter a representation name !";
            else if (rec.XVar == 0 || rec.Y1Var == 0)
                failure = "You must define X and Y1 units !";
            else if (rec.Y1Var == rec.XVar || rec.Y2Var == rec.XVar)
                failure = "Y axis must be different from the X one !";
            else if (StandardCopy.FindByName(rec.Name, standard))
                failure = "The representation name already exists !";
            if (!failure) continue;
            // Brings up the failing record before the message. User record u sits below all listed
            // standard rows.
            RepresentationList->setCurrentRow(StandardListed() + u);
            foundation::MyMessageBox(failure, foundation::kProductCaption,
                                     platform::MB_OK | platform::MB_ICONWARNING);
            return;
        }
        UserRepresentations().Assign(UserCopy);
        StandardRepresentations().Assign(StandardCopy);
        accept();
    });
}

void TUsersRepresentationWin::btnEditGraphStyleClick() {
    foundation::GuardedVoid(kRepWinClass, "btnEditGraphStyleClick", {}, [&] {
        StoreEdits();
        const int before = cmboGraphType->currentIndex();
        // Setup indexes are one less than the box positions: position 3 is setup 2, and "<None>"
        // gives -1.
        int style = before - 1;
        if (ShowGraphPropertiesDlg(&GraphSetupList(), style) != 1) return;
        FillGraphTypeCombo();
        // The refill reset the selection. It is restored by position, not by name, and falls back
        // to "<None>" if the list became too short.
        cmboGraphType->setCurrentIndex(before >= 0 && before < cmboGraphType->count() ? before : 0);
    });
}

void TUsersRepresentationWin::btnTechEditClick() {
    foundation::GuardedVoid(kRepWinClass, "btnTechEditClick", {}, [&] {
        // ShowRepresentation reloads all controls from the record at the end, so edits not yet
        // stored would be lost without this.
        StoreEdits();
        TGraphRepresentationManager* list = nullptr;
        int index = -1;
        bool isUser = false;
        if (!GetCurrentRepresentation(list, index, isUser)) return;
        TfTechSelFrm& frm = GetTechSelFrm();
        frm.LoadRepresentation(*list, index);
        if (frm.exec() != QDialog::Accepted) return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The selection goes into the working copy, so it too reaches the shared lists only
        // through OK.
        frm.StoreSelection(*list, index);
        QApplication::restoreOverrideCursor();
        ShowRepresentation(list->GetRepresentation(index), isUser);
    });
}

// Changes only the techniques of the stored record and empties their list. The other controls are
// not reloaded, so pending edits survive without a StoreEdits.
void TUsersRepresentationWin::btnTechClearClick() {
    foundation::GuardedVoid(kRepWinClass, "btnTechClearClick", {}, [&] {
        TGraphRepresentationManager* list = nullptr;
        int index = -1;
        bool isUser = false;
        if (!GetCurrentRepresentation(list, index, isUser)) return;
        TGraphRepresentation rec = list->GetRepresentation(index);
        rec.TechniqueCount = 0;
        rec.Techniques.fill(0);
        TechniquesListView->clear();
        list->Replace(index, rec);
    });
}

// Runs the dialog with the named representation selected. After OK it returns the chosen name, cut
// to maxLen bytes, and its index; after Cancel it returns false with name unchanged and index -1.
bool EditGraphRepresentations(std::string& name, size_t maxLen, int& index) {
    index = -1;
    TUsersRepresentationWin win(QApplication::activeWindow());
    win.SelectName(name);
    const int result = win.exec();
    // Every graph's quick list offers the representations as they now stand.
    TTeeGraphWinManager& manager = GraphWinManager();
    for (int i = 0; i < manager.Count(); ++i)
        if (TTeeGraphWin* window = manager.GetWin(i); window && window->GetActiveGraph())
            window->FillRepresentationList();
    if (result != QDialog::Accepted) return false;
    // This is the row in the dialog's list, not an index into either representation list: row 0 is
    // the standard representation at index 1. An empty list gives -1 and an empty name.
    index = win.RepresentationList->currentRow();
    QListWidgetItem* item = win.RepresentationList->currentItem();
    name = item ? CutRepName(platform::ToWin1252(item->text()), maxLen) : std::string();
    return true;
}

} // namespace lu::graphs
