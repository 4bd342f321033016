/*
 * Runs the dialog in which a user browses simulation examples, picks one, or edits the custom
 * ones. The list row is the example index: built-in examples come first, and rows from
 * kCVBuiltInExamples on are custom, shown in blue and open to change. Selecting a row loads that
 * example into FExample and refreshes the parameter list, title and comments. Add, Remove and
 * Replace write to the stored examples first and touch the list only afterwards, while title and
 * comment edits are stored when their field loses the focus. ExecCVsimExamples wraps the modal run
 * and hands back the chosen record.
 */
#include "simulation/ui/CVSimExWin.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/AnalysisSettings.h"
#include "foundation/LuMessages.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "simulation/CVSimExamples.h"

namespace lu::simulation {

namespace {

// Users see numbers from 1, while the code counts from 0: index 0 reads "1 - " and its title.
QString CVExampleEntry(int index, const std::string& title) {
    return platform::FromWin1252(std::to_string(index + 1) + " - " + title);
}

void CVExBeep() {
    platform::MessageBoxes().Beep(platform::EBeepKind::Default);
}

// A change of the custom examples that was not saved is told with its reason.
bool CVExSaved(const platform::TSaveOutcome& saved) {
    // The result tells the caller whether to go on: after false, AddClick and RemoveClick leave
    // the list as it was.
    return foundation::TellWhenNotSaved(saved, "the example", foundation::SimulationSettingsPath());
}

bool CVExAsk(const std::string& text) {
    return foundation::MyMessageBox(text, foundation::kProductCaption,
                                    platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
}

} // namespace

// The list is filled and the first selection shown before any signal is connected, so the handlers
// do not run on a half-built window.
TCVsimExWin::TCVsimExWin(TCVExamplesState& state, int page, std::function<bool(TCVsimParam&)> currentSettings,
                         QWidget* parent)
    : QDialog(parent), State(state), Page(page), CurrentSettings(std::move(currentSettings)) {
    setObjectName("CVsimExWin");
    setWindowTitle("CVsim Examples");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Example", this), 0, 0);
    grid->addWidget(new QLabel("Parameters", this), 0, 1);
    lbTitle = new QListWidget(this);
    lbTitle->setObjectName("lbTitle");
    lbParameters = new QListWidget(this);
    lbParameters->setObjectName("lbParameters");
    grid->addWidget(lbTitle, 1, 0);
    grid->addWidget(lbParameters, 1, 1, 5, 1);
    grid->addWidget(new QLabel("Title", this), 2, 0);
    tExTitle = new QLineEdit(this);
    tExTitle->setObjectName("tExTitle");
    grid->addWidget(tExTitle, 3, 0);
    grid->addWidget(new QLabel("Comments", this), 4, 0);
    mExComments = new QPlainTextEdit(this);
    mExComments->setObjectName("mExComments");
    grid->addWidget(mExComments, 5, 0);
    auto* buttons = new QHBoxLayout;
    // The page changes just the wording of the hints here; its number is also passed on when
    // examples are loaded, compared and stored.
    const std::string source = page == kCVFitPage ? "CV Fit" : "CV Sim";
    auto button = [&](QPushButton*& b, const char* text, const char* name) {
        b = new QPushButton(text, this);
        b->setObjectName(name);
        // Otherwise Enter in the title field would press one of these buttons, as a dialog does
        // with its auto-default buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(bSelect, "&Select", "bSelect");
    button(bClose, "&Close", "bClose");
    button(bAdd, "&Add", "bAdd");
    button(bRemove, "&Remove", "bRemove");
    button(bReplace, "Re&place", "bReplace");
    bAdd->setToolTip(platform::FromWin1252("add a custom example from " + source + " settings"));
    bReplace->setToolTip(platform::FromWin1252("replace current custom example by " + source + " settings"));
    bRemove->setToolTip("remove current custom example");
    grid->addLayout(buttons, 6, 0, 1, 2);
    resize(720, 480);

    // Both calls must describe the same set of examples, because the loop takes a title for each
    // index below count.
    const int count = kCVBuiltInExamples + ReadCustomExampleCount(State);
    const std::vector<std::string> titles = CVsimExampleTitles(State);
    for (int i = 0; i < count; ++i) {
        lbTitle->addItem(CVExampleEntry(i, titles[static_cast<size_t>(i)]));
        if (i >= kCVBuiltInExamples) lbTitle->item(i)->setForeground(Qt::blue);
    }
    // The remembered index may lie beyond the present list, for instance after custom examples
    // were removed. With 12 entries, an index of 15 selects row 11.
    lbTitle->setCurrentRow(std::clamp(State.SelectedIndex, 0, count - 1));
    // No signal is connected yet, so the first example has to be shown by hand.
    SelectionChanged();

    connect(lbTitle, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
    connect(lbTitle, &QListWidget::itemDoubleClicked, this, [this] { SelectClick(); });
    connect(bSelect, &QPushButton::clicked, this, [this] { SelectClick(); });
    connect(bClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(bAdd, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(bRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
    connect(bReplace, &QPushButton::clicked, this, [this] { ReplaceClick(); });
    // textEdited reports typing but not setText, so showing another example does not run this. It
    // updates the list entry alone; the title is stored when the field loses the focus.
    connect(tExTitle, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int index = SelectedIndex();
        if (index >= kCVBuiltInExamples)
            lbTitle->item(index)->setText(CVExampleEntry(index, platform::ToWin1252(text)));
    });
    tExTitle->installEventFilter(this);
    mExComments->installEventFilter(this);
}

// The result is -1 when no row is current, and callers have to allow for that.
int TCVsimExWin::SelectedIndex() const {
    return lbTitle->currentRow();
}

void TCVsimExWin::SelectionChanged() {
    const int index = SelectedIndex();
    if (index < 0) return;
    // FExample is what Example() returns, so the parameters shown and the record handed out stay
    // the same.
    LoadCVsimExample(State, index, Page, FExample);
    std::vector<std::string> lines;
    CVsimParamsToText(FExample, lines, Page);
    lbParameters->clear();
    const QColor color =
        index >= kCVBuiltInExamples ? QColor(Qt::blue) : palette().color(QPalette::WindowText);
    for (const std::string& line : lines) {
        lbParameters->addItem(platform::FromWin1252(line));
        lbParameters->item(lbParameters->count() - 1)->setForeground(color);
    }
    tExTitle->setText(platform::FromWin1252(CVsimExampleTitle(index)));
    // The stored comments use CR LF and the editor plain LF; eventFilter converts them back before
    // storing.
    mExComments->setPlainText(platform::FromWin1252(CVsimExampleComments(index)).replace("\r\n", "\n"));
    UpdateButtons();
}

void TCVsimExWin::UpdateButtons() {
    // Built-in examples are read-only: both buttons and both text fields follow this one
    // condition.
    const bool custom = lbTitle->count() >= kCVBuiltInExamples + 1 && SelectedIndex() >= kCVBuiltInExamples;
    bRemove->setEnabled(custom);
    bReplace->setEnabled(custom);
    tExTitle->setReadOnly(!custom);
    mExComments->setReadOnly(!custom);
}

// Stores the title or the comments of a custom example as their field loses the focus. A click on
// another row moves the focus before the list changes its row, so the index still belongs to the
// example whose text was edited. Built-in examples and the case of no row (-1) fail the index
// test.
bool TCVsimExWin::eventFilter(QObject* watched, QEvent* event) {
    const int index = SelectedIndex();
    if (event->type() == QEvent::FocusOut && index >= kCVBuiltInExamples) {
        TCVExampleData data;
        if (watched == tExTitle) {
            data.Text = platform::ToWin1252(tExTitle->text());
            CVExSaved(WriteCVsimExample(index, ECVExampleWrite::Title, data));
        } else if (watched == mExComments) {
            data.Text = platform::ToWin1252(mExComments->toPlainText().replace("\n", "\r\n"));
            CVExSaved(WriteCVsimExample(index, ECVExampleWrite::Comments, data));
        }
    }
    // The event is passed on in either case, so the editors still do their own focus handling.
    return QDialog::eventFilter(watched, event);
}

void TCVsimExWin::SelectClick() {
    if (SelectedIndex() < 0) return;
    // Loaded again so that the record handed out reflects the example as it is at this moment, not
    // as it was when the row was selected.
    LoadCVsimExample(State, SelectedIndex(), Page, FExample);
    accept();
}

// Both accept and reject end here, so the row is remembered for the next opening even when the
// window is just closed.
void TCVsimExWin::done(int result) {
    if (SelectedIndex() >= 0) State.SelectedIndex = SelectedIndex();
    QDialog::done(result);
}

void TCVsimExWin::AddClick() {
    TCVsimParam current;
    // Without a callback, or when it cannot supply the settings, there is nothing to store and the
    // window beeps.
    if (!CurrentSettings || !CurrentSettings(current)) {
        CVExBeep();
        return;
    }
    const int found = FindCVsimExample(State, current, Page);
    // A duplicate is allowed, but only after the user confirms it. The question names the example
    // by its number from 1.
    if (found >= 0 && !CVExAsk("CV sim settings are already defined for example #" +
                               std::to_string(found + 1) + " !\r\nCreate new sample anyway ?"))
        return;
    const std::string title = CustomExampleTitle(current);
    if (!CVExSaved(AddCustomCVsimExample(State, current, Page, title))) return;
    // The count already includes the new example, so it is the last custom one: with 3 custom
    // examples after adding, it is the third row behind the built-in ones.
    const int index = kCVBuiltInExamples + State.CustomCount - 1;
    // The list follows the file's count, which another copy of the program may have changed meanwhile.
    while (lbTitle->count() > index)
        delete lbTitle->takeItem(lbTitle->count() - 1);
    // Until the new entry's row is reached, the list length is also the index of the next missing
    // example.
    while (lbTitle->count() < index) {
        lbTitle->addItem(CVExampleEntry(lbTitle->count(), CVsimExampleTitle(lbTitle->count())));
        lbTitle->item(lbTitle->count() - 1)->setForeground(Qt::blue);
    }
    lbTitle->addItem(CVExampleEntry(index, title));
    lbTitle->item(index)->setForeground(Qt::blue);
    lbTitle->setCurrentRow(index);
    // Called directly as well, because the list sends no signal if the new row is already the
    // current one.
    SelectionChanged();
}

void TCVsimExWin::RemoveClick() {
    const int index = SelectedIndex();
    // Also catches -1, when no row is selected.
    if (index < kCVBuiltInExamples) {
        CVExBeep();
        return;
    }
    if (!CVExAsk("Remove custom example #" + std::to_string(index + 1) + " ?")) return;
    if (!CVExSaved(RemoveCustomCVsimExample(State, index))) return;
    // Deleting the last item can move the current row, which would load an example halfway through
    // the update. The block lasts to the end of the function, hence the direct call of
    // SelectionChanged below.
    const QSignalBlocker block(lbTitle);
    const std::vector<std::string> titles = CVsimExampleTitles(State);
    // The rows after the removed example move up by one title, and the surplus last item is
    // deleted. With 10 rows and row 7 removed, rows 7 and 8 get new texts and row 9 goes. Numbers
    // thus stay continuous.
    for (int i = index; i + 1 < lbTitle->count() && i < static_cast<int>(titles.size()); ++i)
        lbTitle->item(i)->setText(CVExampleEntry(i, titles[static_cast<size_t>(i)]));
    delete lbTitle->takeItem(lbTitle->count() - 1);
    // After removing the last example the one before it is selected: index 9 with 9 rows left
    // gives row 8.
    lbTitle->setCurrentRow(std::min(index, lbTitle->count() - 1));
    SelectionChanged();
}

void TCVsimExWin::ReplaceClick() {
    const int index = SelectedIndex();
    if (index < kCVBuiltInExamples) {
        CVExBeep();
        return;
    }
    if (!CVExAsk("Replace custom example #" + std::to_string(index + 1) + " by current CVsim settings ?"))
        return;
    TCVsimParam current;
    if (!CurrentSettings || !CurrentSettings(current)) {
        CVExBeep();
        return;
    }
    TCVExampleData data;
    // Only the address is passed, so `current` has to live until WriteCVsimExample has returned.
    data.Params = &current;
    data.Page = Page;
    CVExSaved(WriteCVsimExample(index, ECVExampleWrite::Settings, data));
    // Loaded again whatever the outcome, so the window shows what is stored now, not what was
    // meant to be stored.
    SelectionChanged();
}

bool ExecCVsimExamples(TCVExamplesState& state, int page, TCVsimParam& chosen,
                       std::function<bool(TCVsimParam&)> currentSettings) {
    // Set before the window is built, since its constructor already works with this state.
    state.OpeningPage = page;
    TCVsimExWin window(state, page, std::move(currentSettings));
    // On any other way out `chosen` stays untouched, so a caller may use it only after true.
    if (window.exec() != QDialog::Accepted) return false;
    chosen = window.Example();
    return true;
}

} // namespace lu::simulation
