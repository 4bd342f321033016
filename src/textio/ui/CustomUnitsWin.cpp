/*
 * Lets the user edit a list of titles in a dialog, with the list widget as working copy and one
 * pair of text fields shared by adding and editing. The constructor fills the widget from the
 * global custom unit list, and picking a row splits its title into the two fields. Add and Edit
 * switch to a mode in which the list is locked until the entry is accepted or cancelled; accepting
 * joins the fields, checks the title and writes it to the widget. The global list is rewritten
 * only on OK. Each item carries its starting position as item data, from which callers can map old
 * titles to new ones.
 */
#include "textio/ui/CustomUnitsWin.h"

#include <cctype>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "datafiles/VarAvailability.h"
#include "foundation/LuMessages.h"
#include "foundation/Services.h"
#include "foundation/SettingChoices.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::textio {

namespace {

// Compares without regard to case, so "Depth/m" equals "depth/M". The casts keep bytes above 127
// from reaching tolower as negative values, which it does not accept.
bool SameTitle(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Whether the title names a variable of the program (the external devices' own, an accessory's).
bool IsProgramTitle(const std::string& title) {
    if (foundation::IsOwnVariableTitle(title)) return true;
    const auto& names = foundation::FoundationServices().AccessoryNames;
    // Without a bound accessory service, only the program's own titles count as taken.
    if (!names.Bound()) return false;
    for (const std::string& name : names.Get()())
        if (SameTitle(name, title)) return true;
    return false;
}

// The item data that holds the position of the title an item was edited from (-1: added).
constexpr int kSourceRole = Qt::UserRole;

void Beep() {
    platform::MessageBoxes().Beep(platform::EBeepKind::Default);
}

} // namespace

TCustomUnitsWin::TCustomUnitsWin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CustomUnitsWin"));
    setWindowTitle(QStringLiteral("Custom Units"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    bEdit = button("bEdit", "&Edit");
    bAdd = button("bAdd", "&Add");
    bRemove = button("bRemove", "&Remove");
    bOK = button("bOK", "&OK");
    bCancel = button("bCancel", "&Cancel");
    pEdit = new QFrame(this);
    pEdit->setObjectName(QStringLiteral("pEdit"));
    pEdit->setAutoFillBackground(true);
    tName = new QLineEdit(pEdit);
    tName->setObjectName(QStringLiteral("tName"));
    tUnit = new QLineEdit(pEdit);
    tUnit->setObjectName(QStringLiteral("tUnit"));
    bAcceptEdit = new QToolButton(pEdit);
    bAcceptEdit->setObjectName(QStringLiteral("bAcceptEdit"));
    bAcceptEdit->setText(QStringLiteral("OK"));
    bAcceptEdit->setToolTip(QStringLiteral("accept"));
    bCancelEdit = new QToolButton(pEdit);
    bCancelEdit->setObjectName(QStringLiteral("bCancelEdit"));
    bCancelEdit->setText(QStringLiteral("X"));
    bCancelEdit->setToolTip(QStringLiteral("cancel"));

    auto* editGrid = new QGridLayout(pEdit);
    editGrid->addWidget(new QLabel(QStringLiteral("Name"), pEdit), 0, 0);
    editGrid->addWidget(new QLabel(QStringLiteral("Unit"), pEdit), 0, 2);
    editGrid->addWidget(tName, 1, 0);
    editGrid->addWidget(new QLabel(QStringLiteral("/"), pEdit), 1, 1);
    editGrid->addWidget(tUnit, 1, 2);
    editGrid->addWidget(bAcceptEdit, 1, 3);
    editGrid->addWidget(bCancelEdit, 1, 4);
    auto* side = new QVBoxLayout;
    side->addWidget(bEdit);
    side->addWidget(bAdd);
    side->addWidget(bRemove);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(ListBox1, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(bOK);
    bottom->addWidget(bCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(pEdit);
    main->addLayout(bottom);

    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    // Clicking the row that is already current changes no row, so this second signal is what
    // refills the fields then, for example after Add has cleared them.
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    connect(bAdd, &QPushButton::clicked, this, [this] { bAddClick(); });
    connect(bEdit, &QPushButton::clicked, this, [this] { bEditClick(); });
    connect(bRemove, &QPushButton::clicked, this, [this] { bRemoveClick(); });
    connect(bAcceptEdit, &QToolButton::clicked, this, [this] { bAcceptEditClick(); });
    connect(bCancelEdit, &QToolButton::clicked, this, [this] { bCancelEditClick(); });
    connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    tName->clear();
    tUnit->clear();
    SetEditMode(false);
    int source = 0;
    for (const std::string& title : foundation::CustomUnitList()) {
        auto* item = new QListWidgetItem(platform::FromWin1252(title), ListBox1);
        // Positions count from 0 in the order of the global list, and Sources() later reports
        // them.
        item->setData(kSourceRole, source++);
    }
    // SetEditMode(false) ran while the widget was still empty and so disabled this button; it is
    // evaluated again now that the titles are in.
    bRemove->setEnabled(ListBox1->count() > 1);
}

// Switches between browsing and editing, enabling one group of controls and disabling the other.
// The list is locked while editing so that the user cannot move to another row before AcceptEdit()
// reads the current one. The enabled state of bAcceptEdit also tells bOKClick() that an edit is
// open.
void TCustomUnitsWin::SetEditMode(bool editing) {
    tName->setEnabled(editing);
    tUnit->setEnabled(editing);
    bAcceptEdit->setEnabled(editing);
    bCancelEdit->setEnabled(editing);
    ListBox1->setEnabled(!editing);
    bEdit->setEnabled(!editing);
    bAdd->setEnabled(!editing);
    bRemove->setEnabled(!editing && ListBox1->count() > 1);
    const QPalette::ColorRole role = editing ? QPalette::Base : QPalette::Button;
    for (QWidget* w :
         {static_cast<QWidget*>(tName), static_cast<QWidget*>(tUnit), static_cast<QWidget*>(pEdit)}) {
        QPalette p = w->palette();
        // Both roles are set because line edits paint their background with Base and the frame
        // paints its own with Window.
        p.setColor(QPalette::Base, palette().color(role));
        p.setColor(QPalette::Window, palette().color(role));
        w->setPalette(p);
    }
    // Comes after the enabling above, since a disabled field cannot take the focus.
    if (editing) foundation::FocusControlSafe(tName);
}

// Splits the current title into name and unit for the fields, or clears both when no row is
// current.
void TCustomUnitsWin::ListBox1Click() {
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= ListBox1->count()) {
        tName->clear();
        tUnit->clear();
        return;
    }
    const std::string title = platform::ToWin1252(ListBox1->item(row)->text());
    tName->setText(platform::FromWin1252(datafiles::VarTitleName(title)));
    tUnit->setText(platform::FromWin1252(datafiles::VarTitleUnit(title)));
}

// The current row stays selected, and AcceptEdit() still looks at it to choose how the unit is
// written.
void TCustomUnitsWin::bAddClick() {
    AddMode = true;
    tName->clear();
    tUnit->clear();
    SetEditMode(true);
}

// The fields keep what ListBox1Click() put there, so editing starts from the selected title.
void TCustomUnitsWin::bEditClick() {
    AddMode = false;
    SetEditMode(true);
}

// Makes every check before touching the list. A refused title leaves edit mode on with the typed
// text in place, so that it can be corrected.
bool TCustomUnitsWin::AcceptEdit() {
    // Blanks around the name or the unit mean nothing, and the options file would not keep them.
    const std::string name = platform::ToWin1252(tName->text().trimmed());
    const std::string unit = platform::ToWin1252(tUnit->text().trimmed());
    if (name.empty()) {
        Beep();
        return false;
    }
    const int row = ListBox1->currentRow();
    const bool valid = row >= 0 && row < ListBox1->count();
    const std::string selected = valid ? platform::ToWin1252(ListBox1->item(row)->text()) : std::string();
    std::string title = name;
    // The unit takes the form of the selected title: name "Depth" and unit "m" give "Depth(m)" if
    // that title ends in ")", otherwise "Depth/m". An empty unit leaves the name alone.
    if (!unit.empty()) title += !selected.empty() && selected.back() == ')' ? "(" + unit + ")" : "/" + unit;
    // Cut before the comparisons below, so that they test the title exactly as it would be stored.
    title = title.substr(0, 255);
    for (int i = 0; i < ListBox1->count(); ++i)
        if (SameTitle(platform::ToWin1252(ListBox1->item(i)->text()), title)) {
            foundation::MyMessageBox(title + " is already into the custom units list !",
                                     foundation::kProductCaption, platform::MB_OK | platform::MB_ICONWARNING);
            return false;
        }
    // The options file never gives back a title of the program's own variables or accessories: kept in
    // the list, it would be gone at the next start and the import columns after it would take the title
    // that follows.
    if (IsProgramTitle(title)) {
        foundation::MyMessageBox(title + " is already a variable of the program !",
                                 foundation::kProductCaption, platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    // Changing only the text keeps the item's source position, which lets the edited title be
    // traced to its old one. With no row selected, an edit is added as a new title instead.
    if (!AddMode && valid) {
        ListBox1->item(row)->setText(platform::FromWin1252(title));
    } else {
        auto* item = new QListWidgetItem(platform::FromWin1252(title), ListBox1);
        item->setData(kSourceRole, -1);
    }
    // Runs after the insertion so that Remove is enabled when the list has just grown from one
    // title to two.
    SetEditMode(false);
    return true;
}

void TCustomUnitsWin::bAcceptEditClick() {
    AcceptEdit();
}

void TCustomUnitsWin::bCancelEditClick() {
    SetEditMode(false);
}

void TCustomUnitsWin::bRemoveClick() {
    const int row = ListBox1->currentRow();
    if (ListBox1->count() <= 1 || row < 0 || row >= ListBox1->count()) {
        Beep();
        return;
    }
    // takeItem() hands the item over to the caller, so it has to be deleted here.
    delete ListBox1->takeItem(row);
    if (ListBox1->currentRow() >= ListBox1->count() || ListBox1->currentRow() < 0)
        ListBox1->setCurrentRow(ListBox1->count() - 1);
    // The same row number may now hold another title, so the fields are refilled explicitly.
    ListBox1Click();
    bRemove->setEnabled(ListBox1->count() > 1);
}

// Starting with A, B, C, removing A, editing C and adding D gives 1, 2, -1. Removed positions
// simply do not appear.
std::vector<int> TCustomUnitsWin::Sources() const {
    std::vector<int> sources;
    for (int i = 0; i < ListBox1->count(); ++i)
        sources.push_back(ListBox1->item(i)->data(kSourceRole).toInt());
    return sources;
}

void TCustomUnitsWin::bOKClick() {
    // An enabled accept button means an edit is still open; it is accepted first so that its title
    // is in the widget before the copy below.
    if (bAcceptEdit->isEnabled()) AcceptEdit();
    // This is the shared list itself, changed in place. Afterwards the positions from Sources()
    // refer to contents that are gone, so a caller needing the old titles must copy them before
    // OK.
    auto& list = foundation::CustomUnitList();
    list.clear();
    for (int i = 0; i < ListBox1->count(); ++i)
        list.push_back(platform::ToWin1252(ListBox1->item(i)->text()));
    accept();
}

} // namespace lu::textio
