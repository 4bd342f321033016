// Dialogs that edit stored state write what the user gave them: every field of the dialog, taken from its
// widget tree, is changed as a user does (typed, picked, ticked), the dialog confirmed, and the file the
// dialog must change read back; the oracle is what was typed. Confirmed with nothing changed, the stored
// bytes stay as they were (no value shown rounded and written back).
#include "AppFixture.h"
#include "CellCharFileApp.h"
#include "UserActions.h"
#include "LocalHttpServer.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "analysis/AnalysisSession.h"
#include "app/ProgramSettings.h"
#include "analysis/ui/TeeAnalysis.h"
#include "catalogue/TechniqueCodes.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/LogModule.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarAvailability.h"
#include "experiments/LuExperiment.h"
#include "experiments/OnlineCheck.h"
#include "experiments/ui/NewsletterForm.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/OptionsFile.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/ReportWin.h"
#include "graphs/windows/ui/UsersRepresentationWin.h"
#include "graphs/model/GraphSetup.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/model/GraphStyleFiles.h"
#include "experiments/ui/OptionsForm.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/WarnSurf.h"
#include "instruments/InstrumentCatalogue.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "simulation/CVSimExamples.h"
#include "simulation/ui/CVSimExWin.h"
#include "simulation/ui/CVSimPage.h"
#include "simulation/ui/EditZModelWin.h"
#include "simulation/ui/ZFitPage.h"
#include "textio/ui/CustomUnitsWin.h"
#include "textio/ui/ImportTextWin.h"

namespace lu::app::test {
namespace {

// The editable fields of a dialog, in its widget tree's order: number edits, line and text edits, lists,
// tick boxes, option buttons, spin boxes and sliders. The inner editors of number edits, lists and spin
// boxes are parts of their owners; read-only fields and lists that choose what the dialog shows are named
// in `leftOut`.
std::vector<QWidget*> DialogEditFields(QWidget* dialog, std::vector<std::string>& leftOut) {
    std::vector<QWidget*> fields;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != dialog; p = p->parentWidget())
            if (dynamic_cast<foundation::TNumEdit*>(p) || qobject_cast<QComboBox*>(p) ||
                qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QAbstractItemView*>(p))
                inner = true;
        const bool field = dynamic_cast<foundation::TNumEdit*>(w) || qobject_cast<QLineEdit*>(w) ||
                           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
                           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QListWidget*>(w) ||
                           (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w));
        if (!field || inner) continue;
        const auto* plain = qobject_cast<QPlainTextEdit*>(w);
        const auto* line = qobject_cast<QLineEdit*>(w);
        if ((plain && plain->isReadOnly()) || (line && line->isReadOnly()))
            leftOut.push_back(w->objectName().toStdString() + ": read-only");
        else if (qobject_cast<QListWidget*>(w))
            leftOut.push_back(w->objectName().toStdString() + ": chooses what the dialog shows");
        else
            fields.push_back(w);
    }
    return fields;
}

// A number of `decimals` decimals, each shown decimal used (13.5, 13.57, 13.577): a value written back with
// fewer decimals than the field shows reads otherwise.
std::string DialogEditNumber(double whole, int decimals) {
    std::string text = std::to_string(static_cast<long long>(whole));
    if (decimals > 0) text += "." + std::string(1, '5') + std::string(static_cast<size_t>(decimals - 1), '7');
    return text;
}

// A Graph Properties scale's bound, the `bound`th typed: numbers, the minimum below the maximum (other
// fields: the walk's own text).
std::string GraphPropertiesBoundText(QWidget* w, int& bound) {
    const QString name = w->objectName();
    if (!name.endsWith("min") && !name.endsWith("max")) return std::string();
    return (name.endsWith("min") ? "-" : "") + DialogEditNumber(1000.0 + ++bound, 3);
}

// The Graph Properties page holding `w`, shown with a click on its button at the dialog's side.
void RevealGraphPropertiesPage(QWidget& dialog, QWidget* w) {
    for (QWidget* p = w; p && p != &dialog; p = p->parentWidget())
        if (qobject_cast<QStackedWidget*>(p->parentWidget()) && p->objectName().startsWith("Page"))
            UserClick(Find<QPushButton>(&dialog, ("pnl" + p->objectName().mid(4).toStdString()).c_str()));
}

// The entry a list of the dialog is moved to: another than it shows, and, where the list has one, an entry
// whose place and text no other list of the dialog shows. A list moved onto what another key holds would read
// back as given from that key too, and a value stored under the wrong key would pass.
int DialogEditOtherRow(QComboBox* list) {
    std::set<int> rows;
    std::set<QString> texts;
    for (QComboBox* other : list->window()->findChildren<QComboBox*>())
        if (other != list && other->window() == list->window()) {
            rows.insert(other->currentIndex());
            texts.insert(other->currentText());
        }
    const int now = list->currentIndex();
    for (const bool strict : {true, false})
        for (int step = 1; step < list->count(); ++step) {
            const int row = (now + step) % list->count();
            if (list->itemText(row) == list->currentText()) continue;
            if (!strict || (!rows.count(row) && !texts.count(list->itemText(row)))) return row;
        }
    return (now + 1) % std::max(list->count(), 1);
}

// Changes `w` as a user does, the `n`th field changed: a number within the field's limits and of its
// decimals, a text naming the field (or `text` where the field takes only some), the next entry of a list,
// a tick, the next option, a step of a slider. Returns the text typed, which the stored state must then
// hold (as the number it is, or as text), empty for a pick or a tick.
std::string DialogEditChange(QWidget* w, int n, bool textFile = false, const std::string& text = {}) {
    if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w)) {
        const int decimals = edit->ValueReal ? static_cast<int>(edit->ValueDigits()) : 0;
        std::string typed = DialogEditNumber(12.0 + n, decimals);
        const double value = std::strtod(typed.c_str(), nullptr);
        if (edit->MaxValue() > edit->MinValue() && (value < edit->MinValue() || value > edit->MaxValue())) {
            char middle[64];
            std::snprintf(middle, sizeof middle, "%.*f", decimals, (edit->MinValue() + edit->MaxValue()) / 2);
            typed = middle;
        }
        UserTypeNumber(edit, QString::fromLatin1(typed.c_str()));
        return typed;
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
        auto* real = qobject_cast<QDoubleSpinBox*>(spin);
        auto* whole = qobject_cast<QSpinBox*>(spin);
        const double low = real ? real->minimum() : whole ? whole->minimum() : 0;
        const double high = real ? real->maximum() : whole ? whole->maximum() : 0;
        const double now = real ? real->value() : whole ? whole->value() : 0;
        const int decimals = real ? real->decimals() : 0;
        std::string typed = DialogEditNumber(12.0 + n, decimals);
        double value = std::strtod(typed.c_str(), nullptr);
        if (value < low || value > high || value == now) {
            value = std::floor((low + high) / 2);
            if (value == now) value = now < high ? now + 1 : now - 1;
            typed = DialogEditNumber(value, 0);
        }
        UserType(spin, QString::fromLatin1(typed.c_str()));
        UserLeave(spin);
        // A whole number in a binary record: its bytes are not looked for, only a change.
        return real || textFile ? typed : std::string();
    }
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        const std::string typed = text.empty() ? "Typed " + w->objectName().toStdString() : text;
        UserType(line, QString::fromStdString(typed));
        UserLeave(line);
        return typed;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        const std::string typed = "Typed " + w->objectName().toStdString();
        plain->selectAll();
        UserType(plain, QString::fromStdString(typed));
        QTest::keyClick(plain, Qt::Key_Return);
        QTest::keyClicks(plain, QStringLiteral("second line"));
        UserLeave(plain);
        return typed;
    }
    if (auto* list = qobject_cast<QComboBox*>(w)) {
        UserPickRow(list, DialogEditOtherRow(list));
    } else if (auto* option = qobject_cast<QRadioButton*>(w); option && option->isChecked()) {
        // The option chosen: another of its group is.
        for (auto* other : option->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (other != option && other->isEnabled()) {
                UserClick(other);
                break;
            }
    } else if (auto* box = qobject_cast<QAbstractButton*>(w)) {
        UserClick(box);
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
        slider->setFocus();
        QTest::keyClick(slider, slider->value() < slider->maximum() ? Qt::Key_PageUp : Qt::Key_PageDown);
    }
    return {};
}

// What a field shows: its text, its pick, its tick or its position; the read-back of a field compares it
// with what the field showed once changed.
std::string DialogFieldShown(QWidget* w) {
    if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w)) return edit->Text();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin->text().toStdString();
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text().toStdString();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->toPlainText().toStdString();
    if (auto* list = qobject_cast<QComboBox*>(w)) return list->currentText().toStdString();
    if (auto* box = qobject_cast<QAbstractButton*>(w)) return box->isChecked() ? "ticked" : "not ticked";
    if (auto* slider = qobject_cast<QAbstractSlider*>(w)) return std::to_string(slider->value());
    return {};
}

// Two texts a field showed read as the same value: the same text, the same number in another form
// (1008.5 and 1.0085e+03), or the same text but blanks at its end (which a text file's line does not keep).
bool DialogSameShown(std::string a, std::string b) {
    const auto number = [](const std::string& text, double& value) {
        char* end = nullptr;
        value = std::strtod(text.c_str(), &end);
        return !text.empty() && end && *end == '\0';
    };
    double x = 0, y = 0;
    if (number(a, x) && number(b, y)) return x == y;
    while (!a.empty() && std::isspace(static_cast<unsigned char>(a.back())))
        a.pop_back();
    while (!b.empty() && std::isspace(static_cast<unsigned char>(b.back())))
        b.pop_back();
    return a == b;
}

// Whether the stored bytes `after` hold the change: what was typed, found where it was not before (in a
// text file: in a line the file did not hold before; in a binary file: as text, or a number as the single
// or the double it is stored as), or bytes other than before for a pick or a tick.
bool DialogEditReached(const std::string& before, const std::string& after, const std::string& typed,
                       bool textFile = false) {
    if (typed.empty()) return after != before;
    if (!textFile) {
        std::vector<std::string> forms{typed};
        char* end = nullptr;
        const double number = std::strtod(typed.c_str(), &end);
        if (end && *end == '\0' && end != typed.c_str()) {
            const float single = static_cast<float>(number);
            forms.emplace_back(reinterpret_cast<const char*>(&single), sizeof single);
            forms.emplace_back(reinterpret_cast<const char*>(&number), sizeof number);
        }
        return std::any_of(forms.begin(), forms.end(), [&](const std::string& form) {
            return after.find(form) != std::string::npos && before.find(form) == std::string::npos;
        });
    }
    size_t at = 0;
    while (at < after.size()) {
        size_t end = after.find('\n', at);
        if (end == std::string::npos) end = after.size();
        const std::string line = after.substr(at, end - at);
        if (line.find(typed) != std::string::npos && before.find(line + "\n") == std::string::npos)
            return true;
        at = end + 1;
    }
    return false;
}

// The first line of `after` that `before` does not hold, with the line it replaced.
std::string DialogFirstLineChanged(const std::string& before, const std::string& after) {
    std::istringstream a(before), b(after);
    std::string was, now;
    while (true) {
        const bool more = static_cast<bool>(std::getline(a, was));
        const bool moreNow = static_cast<bool>(std::getline(b, now));
        if (!more && !moreNow) return {};
        if (!more || !moreNow || was != now) return "\"" + was + "\" became \"" + now + "\"";
    }
}

// A dialog walked: how it is opened and confirmed, with `act` done in it (false when it stayed open),
// the bytes of the stored state it must change, and what the walk must know of its fields.
struct TDialogWalk {
    std::function<bool(const std::function<void(QWidget&)>&)> Confirm;
    std::function<std::string()> Stored;
    bool TextFile = false;
    // The text a line edit takes, where it takes only some (empty: a text naming the field).
    std::function<std::string(QWidget*)> TextFor = [](QWidget*) { return std::string(); };
    // Brings the field's page into view as a user does (the tabs holding it are clicked anyway).
    std::function<void(QWidget&, QWidget*)> Reveal = [](QWidget&, QWidget*) {};
    // Fields the walk leaves to others, with the reason (empty: walked).
    std::function<std::string(QWidget*)> LeftTo = [](QWidget*) { return std::string(); };
    // The window the dialog opens from, which the walk leaves to its Confirm (not a window asked for).
    std::function<bool(QWidget*)> Host = [](QWidget*) { return false; };
    // Makes the program read the stored state again from its bytes (the options file read as at a start,
    // a file shown again), so that the dialog opened next shows what each field's own key holds.
    std::function<void()> Reload = [] {};
    // Leaves the dialog as it was opened once a field was read back (an edit that Reveal began, cancelled).
    std::function<void(QWidget&)> AfterRead = [](QWidget&) {};
    bool Reversed = false;
    bool TicksLast = false;
};

struct TDialogWalked {
    std::vector<std::string> Names, LeftOut, Faults;
    // The windows a change asked for (cancelled).
    std::vector<std::string> Asked;
};

std::string DialogEditFileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class DialogEditsApp : public TCellCharFileApp {
protected:
    // A CV data file shown in a graph, as the analysis pages need one.
    void ShowCVFile() {
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 8}, 40, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                      }));
        ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 6, 8);
    }

    // The installation's factory graph style, "Standard" (before the program starts).
    void InstallFactoryStyle() {
        graphs::TGraphSetup factory;
        graphs::InitGraphSetup(factory);
        factory.Style.GraphReprName = "Standard";
        factory.Style.GraphReprPredefined = 1;
        std::filesystem::create_directories(Tmp.ProgramFolder());
        ASSERT_TRUE(graphs::WriteGraphStyleFile(Tmp.ProgramFolder() + "GraphType1.kgr_", factory));
    }

    // The options file as the program writes it when it closes.
    std::string OptionsBytes() {
        EXPECT_EQ(foundation::SaveINIoptions(nullptr, Program->Settings().Sections()).Refusal, "");
        return DialogEditFileBytes(foundation::OptionsFilePath());
    }

    // The options file read again as at a start (what the dialogs then show comes from its keys).
    void ReadOptionsAgain() {
        EXPECT_EQ(foundation::LoadINIoptions(Program->Settings().Sections()), "");
        EXPECT_TRUE(foundation::OptionsReadWasGood());
    }

    // File > "Import Data File...", its "Custom Variables", `act` done in the custom units window and OK
    // clicked, then `inImport` done in the import window and Close clicked; true when OK closed the window.
    bool CustomUnitsOfImport(const std::function<void(QWidget&)>& act,
                             const std::function<void(textio::TImportTextWin&)>& inImport) {
        QAction* menu = Program->MainForm().findChild<QAction*>("mnuImportDataFile");
        EXPECT_NE(menu, nullptr);
        if (!menu) return false;
        bool closed = false, shown = false;
        WhenModalShows<textio::TImportTextWin>([&](textio::TImportTextWin& win) {
            shown = true;
            closed = ConfirmDialog<textio::TCustomUnitsWin>(
                [&] { UserClick(Find<QPushButton>(&win, "bCustomiUnits")); }, act, "bOK");
            inImport(win);
            UserClick(Find<QPushButton>(&win, "bClose"));
        });
        menu->trigger();
        EXPECT_TRUE(shown);
        return closed;
    }

    // The modal dialog W that `open` shows, `act` done in it and `ok` clicked; true when that closed it (a
    // dialog OK left open is cancelled).
    template <class W>
    bool ConfirmDialog(const std::function<void()>& open, const std::function<void(QWidget&)>& act,
                       const char* ok) {
        bool shown = false, closed = false;
        WhenModalShows<W>([&](W& w) {
            shown = true;
            act(w);
            UserClick(Find<QAbstractButton>(&w, ok));
            closed = !w.isVisible();
            if (!closed) w.reject();
        });
        open();
        EXPECT_TRUE(shown);
        return closed;
    }

    // Every field of the dialog changed in turn as a user does, each change confirmed and the stored state
    // read back; after each, the dialog confirmed unchanged leaves the stored bytes as they were, and so it
    // does first. A field greyed or hidden is tried again once every other field changed (a tick may
    // enable it); a box the dialog shows is a fault.
    TDialogWalked Walk(const TDialogWalk& walk) {
        TDialogWalked out;
        // A window a change or OK asks for (the surface editor a current per area asks for, at once or once
        // the chart was rebuilt) is cancelled; the walk says which.
        std::string walkedClass;
        const auto confirm = [&](const std::string& what, const std::function<void(QWidget&)>& act) {
            QTimer answer;
            answer.setInterval(0);
            QObject::connect(&answer, &QTimer::timeout, [&] {
                auto* asked = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!asked || walkedClass.empty() || walkedClass == asked->metaObject()->className() ||
                    walk.Host(asked))
                    return;
                out.Asked.push_back(what + ": " + asked->windowTitle().toStdString());
                asked->reject();
            });
            answer.start();
            const bool closed = walk.Confirm([&](QWidget& dialog) {
                walkedClass = dialog.metaObject()->className();
                act(dialog);
            });
            // What the program asks for once the dialog closed.
            Pump(1);
            answer.stop();
            const std::vector<std::string> said = Boxes.Texts();
            Boxes.Clear();
            if (!closed) out.Faults.push_back(what + ": OK left the dialog open");
            if (!said.empty()) out.Faults.push_back(what + ": " + ::testing::PrintToString(said));
        };
        std::string stored = walk.Stored();
        confirm("OK with nothing changed", [](QWidget&) {});
        if (walk.Stored() != stored)
            out.Faults.push_back("OK with nothing changed: the stored state changed" +
                                 (walk.TextFile ? ": " + DialogFirstLineChanged(stored, walk.Stored()) : ""));
        stored = walk.Stored();
        std::vector<size_t> pending;
        std::set<size_t> checkBoxes;
        std::vector<std::string> names;
        confirm("the fields listed", [&](QWidget& dialog) {
            const std::vector<QWidget*> fields = DialogEditFields(&dialog, out.LeftOut);
            for (size_t i = 0; i < fields.size(); ++i) {
                names.push_back(fields[i]->objectName().isEmpty() ? fields[i]->metaObject()->className() +
                                                                        std::string("#") + std::to_string(i)
                                                                  : fields[i]->objectName().toStdString());
                if (qobject_cast<QCheckBox*>(fields[i])) checkBoxes.insert(i);
                if (const std::string reason = walk.LeftTo(fields[i]); !reason.empty())
                    out.LeftOut.push_back(names.back() + ": " + reason);
                else
                    pending.push_back(i);
            }
        });
        if (walk.Reversed) std::reverse(pending.begin(), pending.end());
        // Ticks last: a field a tick greys is walked before the tick, one it enables after it.
        if (walk.TicksLast)
            std::stable_partition(pending.begin(), pending.end(),
                                  [&](size_t i) { return !checkBoxes.count(i); });
        int n = 0;
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<size_t> later;
            for (const size_t i : pending) {
                const std::string& name = names[i];
                SCOPED_TRACE(name);
                std::string typed, unreached, shown;
                const auto field = [&](QWidget& dialog) -> QWidget* {
                    std::vector<std::string> ignored;
                    const std::vector<QWidget*> fields = DialogEditFields(&dialog, ignored);
                    QWidget* w = name.find('#') == std::string::npos
                                     ? dialog.findChild<QWidget*>(QString::fromStdString(name))
                                 : i < fields.size() ? fields[i]
                                                     : nullptr;
                    if (!w) {
                        ADD_FAILURE() << "the dialog's fields changed";
                        return nullptr;
                    }
                    walk.Reveal(dialog, w);
                    UserShowReachableTabs(w);
                    return w;
                };
                confirm(name, [&](QWidget& dialog) {
                    QWidget* w = field(dialog);
                    if (!w) return;
                    // Tried again, a greyed field has the boxes beside it ticked first (a manual scale
                    // takes its bounds).
                    if (pass == 1 && w->isVisible() && !w->isEnabled())
                        for (auto* box :
                             w->parentWidget()->findChildren<QCheckBox*>(Qt::FindDirectChildrenOnly))
                            if (box->isEnabled() && !box->isChecked()) UserClick(box);
                    unreached = !w->isVisible() ? "hidden" : !w->isEnabled() ? "greyed" : "";
                    std::string text = walk.TextFor(w);
                    if (text.empty()) text = "Typed " + name;
                    if (!unreached.empty()) return;
                    typed = DialogEditChange(w, ++n, walk.TextFile, text);
                    shown = DialogFieldShown(w);
                });
                if (!unreached.empty()) {
                    if (pass == 0)
                        later.push_back(i);
                    else
                        out.LeftOut.push_back(name + ": " + unreached + " whatever the other fields hold");
                    continue;
                }
                out.Names.push_back(name);
                const std::string after = walk.Stored();
                if (!DialogEditReached(stored, after, typed, walk.TextFile))
                    out.Faults.push_back(
                        name + ": not in the stored state as given" +
                        (typed.empty() ? std::string(" (picked)") : " (typed " + typed + ")"));
                stored = after;
                // Read again from the stored bytes, the field shows what it showed once changed: the
                // value went under the field's own key, not another field's.
                walk.Reload();
                confirm(name + " unchanged", [&](QWidget& dialog) {
                    QWidget* w = field(dialog);
                    if (w && !DialogSameShown(DialogFieldShown(w), shown))
                        out.Faults.push_back(name + ": shows \"" + DialogFieldShown(w) +
                                             "\" once the stored state is read again, not \"" + shown +
                                             "\" as it was given");
                    walk.AfterRead(dialog);
                });
                if (walk.Stored() != stored)
                    out.Faults.push_back(name + ": OK unchanged after it changed the state");
                stored = walk.Stored();
            }
            pending = later;
        }
        RecordProperty("Fields", static_cast<int>(out.Names.size()));
        RecordProperty("LeftOut", ::testing::PrintToString(out.LeftOut));
        RecordProperty("Asked", ::testing::PrintToString(out.Asked));
        return out;
    }
};

// "Edit Surface and Mass..." of a recorded CV's graph: every field (the surface, the mass and their
// units) changed in turn and the dialog confirmed; the data file's cell characteristics (settings and
// LOG) hold what was typed, a unit picked changes them. Confirmed with nothing changed (the surface and
// mass stored with more decimals than shown), the file's bytes stay as they were.
TEST_F(DialogEditsApp, EveryFieldOfTheSurfaceAndMassEditorReachesTheDataFile) {
    const TRecordedCv recorded = RecordCvWithSurfaceAndMass("dialog.kxr");
    ASSERT_NE(recorded.Graph, nullptr);
    const std::string& file = recorded.File;
    graphs::TTeeGraph* graph = recorded.Graph;
    TDialogWalk walk;
    walk.Confirm = [&](const std::function<void(QWidget&)>& act) {
        return ConfirmDialog<graphs::TfWarnSufMassWin>(
            [&] {
                graph->PopupMnu2DPopup();
                graph->PopupMnu2D()->findChild<QAction*>("mnuEditSurfaceMass")->trigger();
            },
            act, "btnOK");
    };
    walk.Stored = [&] { return StoredCellCharBytes(file); };
    const TDialogWalked walked = Walk(walk);
    EXPECT_TRUE(walked.Faults.empty()) << ::testing::PrintToString(walked.Faults);
    EXPECT_EQ(walked.Names.size(), 4u) << ::testing::PrintToString(walked.Names);
}

// "CVsim Examples" of CV Sim with a custom example: each field the window lets the user edit (its title
// and comments) typed over and the window closed; the simulation settings file holds what was typed, and
// the window opened and closed with nothing typed leaves the file's bytes as they were.
TEST_F(DialogEditsApp, EveryFieldOfTheCVExamplesWindowReachesTheSimulationSettingsFile) {
    Start();
    ShowMainWindow();
    ShowCVFile();
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* page = dynamic_cast<simulation::TCVSimPage*>(frm->Page(25));
    ASSERT_NE(page, nullptr);
    std::ofstream(foundation::SimulationSettingsPath(), std::ios::binary)
        << "[CVsim]\r\nCVsimEx_NbCustom=0\r\n";
    const std::string path = foundation::SimulationSettingsPath();
    // The window opened from the page's "Example" button on the custom example, `act` done in it, closed.
    TDialogWalk walk;
    walk.Confirm = [&](const std::function<void(QWidget&)>& act) {
        return ConfirmDialog<simulation::TCVsimExWin>(
            [&] { UserClick(page->Mech.bExample); },
            [&](QWidget& w) {
                auto& win = dynamic_cast<simulation::TCVsimExWin&>(w);
                if (win.lbTitle->count() > simulation::kCVBuiltInExamples)
                    UserClickItem(win.lbTitle,
                                  win.lbTitle->model()->index(simulation::kCVBuiltInExamples, 0));
                act(win);
            },
            "bClose");
    };
    walk.Stored = [&] { return DialogEditFileBytes(path); };
    ASSERT_TRUE(walk.Confirm([](QWidget& w) { UserClick(dynamic_cast<simulation::TCVsimExWin&>(w).bAdd); }));
    ASSERT_NE(walk.Stored().find("Custom1"), std::string::npos) << walk.Stored();
    const TDialogWalked walked = Walk(walk);
    EXPECT_TRUE(walked.Faults.empty()) << ::testing::PrintToString(walked.Faults) << "\n" << walk.Stored();
    EXPECT_EQ(walked.Names.size(), 2u) << ::testing::PrintToString(walked.Names);
    frm->close();
}

// "Equivalent Circuit Edition" opened from Z Fit: each filter field (all circuits, by count of elements,
// the count, by elements, the elements) changed in turn and OK clicked; the options file the program
// writes holds what was typed, a tick changes it, and OK with nothing changed leaves its bytes as they were.
TEST_F(DialogEditsApp, EveryFieldOfTheCircuitEditorReachesTheOptionsFile) {
    Start();
    ShowMainWindow();
    ShowCVFile();
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
    auto* page = dynamic_cast<simulation::TZFitPage*>(analysis::AnalysisWindow()->Page(10));
    ASSERT_NE(page, nullptr);
    TDialogWalk walk;
    walk.Confirm = [&](const std::function<void(QWidget&)>& act) {
        bool shown = false, closed = false;
        WhenModalShows<simulation::TEditZModelWin>([&](simulation::TEditZModelWin& win) {
            shown = true;
            act(win);
            UserClick(win.bOK);
            // A filter that hides the circuit typed asks whether to add it: the user answers No.
            const std::vector<std::string> asked = Boxes.Texts();
            if (win.isVisible() && asked.size() == 1 &&
                asked[0].find("has not been added") != std::string::npos) {
                Boxes.Clear();
                Boxes.Answer({platform::IDNO});
                UserClick(win.bOK);
                Boxes.Clear();
            }
            closed = !win.isVisible();
            if (!closed) UserClick(win.bCancel);
        });
        UserClick(page->bEditModel_ZF);
        EXPECT_TRUE(shown);
        return closed;
    };
    walk.Stored = [&] { return OptionsBytes(); };
    walk.Reload = [&] { ReadOptionsAgain(); };
    walk.TextFile = true;
    walk.TextFor = [](QWidget* w) {
        return w->objectName() == "tElts" ? std::string("R,Q,L") : std::string();
    };
    walk.LeftTo = [](QWidget* w) {
        return w->objectName() == "tModel"
                   ? std::string("the circuit typed is added to the list (Add), whose own tests read it")
                   : std::string();
    };
    // Walked from the last: "All Circuits" unticked while no filter is ticked shows the same list as ticked
    // (both are stored as no filter); ticked after the filters it takes them away.
    walk.Reversed = true;
    const TDialogWalked walked = Walk(walk);
    EXPECT_TRUE(walked.Faults.empty()) << ::testing::PrintToString(walked.Faults);
    EXPECT_EQ(walked.Names.size(), 5u) << ::testing::PrintToString(walked.Names);
    analysis::AnalysisWindow()->close();
}

// "Representations..." of the Config menu on a user representation (a copy of a built-in one) and on a
// built-in one: every field the dialog lets the user change (the name, the axes' variables and processes,
// "separate traces", the graph style) changed in turn and OK clicked; the options file the program writes
// holds what was typed, a pick changes it, and OK with nothing changed leaves its bytes as they were.
TEST_F(DialogEditsApp, EveryFieldOfTheRepresentationsDialogReachesTheOptionsFile) {
    InstallFactoryStyle();
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ASSERT_GE(graphs::GraphSetupList().Count(), 1);
    QAction* menu = form.findChild<QAction*>("mnuRepresentations");
    ASSERT_NE(menu, nullptr);
    int row = -1; // the row of the representation walked (-1: the last, the user's own)
    TDialogWalk walk;
    walk.Confirm = [&](const std::function<void(QWidget&)>& act) {
        return ConfirmDialog<graphs::TUsersRepresentationWin>(
            [&] { menu->trigger(); },
            [&](QWidget& w) {
                QListWidget* list = dynamic_cast<graphs::TUsersRepresentationWin&>(w).RepresentationList;
                UserClickItem(list, list->model()->index(row < 0 ? list->count() - 1 : row, 0));
                act(w);
            },
            "bOK");
    };
    walk.Stored = [&] { return OptionsBytes(); };
    walk.Reload = [&] { ReadOptionsAgain(); };
    walk.TextFile = true;
    ASSERT_TRUE(walk.Confirm([](QWidget& w) {
        auto& win = dynamic_cast<graphs::TUsersRepresentationWin&>(w);
        UserClick(win.bAdd);
        UserType(win.tName, "Mine");
    }));
    for (const int walked : {-1, 0}) {
        row = walked;
        SCOPED_TRACE(row);
        const TDialogWalked r = Walk(walk);
        EXPECT_TRUE(r.Faults.empty()) << ::testing::PrintToString(r.Faults);
        EXPECT_GE(r.Names.size(), row < 0 ? 9u : 1u) << ::testing::PrintToString(r.Names);
    }
}

// "&Graph Properties..." of a graph showing a data file: every field of every page (trace styles, axes,
// units, title and legend, the display options) changed in turn and OK clicked; the file's graph style
// file and the options file the program writes hold what was typed, a pick or a tick changes them, and OK
// with nothing changed leaves their bytes as they were.
TEST_F(DialogEditsApp, EveryFieldOfTheGraphPropertiesReachesTheGraphStyleOrOptionsFile) {
    InstallFactoryStyle();
    Start();
    ShowMainWindow();
    ShowCVFile();
    graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(graph, nullptr);
    const std::string styleFile = graphs::GraphStyleFileName(Tmp.Root() + "data/cell.kxr");
    TDialogWalk walk;
    walk.Confirm = [&](const std::function<void(QWidget&)>& act) {
        return ConfirmDialog<graphs::TGraphPropertiesWin>(
            [&] {
                graph->PopupMnu2DPopup();
                graph->PopupMnu2D()->findChild<QAction*>("mnuGraphProperties")->trigger();
            },
            act, "bOK");
    };
    walk.Stored = [&] { return DialogEditFileBytes(styleFile) + "\n[options]\n" + OptionsBytes(); };
    walk.Reload = [&] { ReadOptionsAgain(); };
    walk.TicksLast = true;
    // The first OK writes the graph's style beside its file.
    ASSERT_TRUE(walk.Confirm([](QWidget&) {}));
    ASSERT_TRUE(std::filesystem::exists(styleFile));
    int bound = 0;
    walk.TextFor = [&](QWidget* w) { return GraphPropertiesBoundText(w, bound); };
    walk.Reveal = RevealGraphPropertiesPage;
    walk.LeftTo = [](QWidget* w) {
        const QString name = w->objectName();
        if (name == "cmboGraphType")
            return std::string("picks the style whose values every other field then shows");
        if (name == "rbtnGraphStyles" || name == "rbtnProperties")
            return std::string("chooses what the dialog edits (the graph or the styles)");
        return std::string();
    };
    const TDialogWalked walked = Walk(walk);
    EXPECT_TRUE(walked.Faults.empty()) << ::testing::PrintToString(walked.Faults);
    EXPECT_GE(walked.Names.size(), 50u) << ::testing::PrintToString(walked.Names);
}

// "Options..." of the Config menu: the device time-out, the automatic reconnection and the advanced
// interface changed in turn and OK clicked; the options file the program writes holds what was typed, a
// tick changes it, and OK with nothing changed leaves its bytes as they were.
TEST_F(DialogEditsApp, EveryFieldOfTheOptionsWindowReachesTheOptionsFile) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    QAction* options = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == QStringLiteral("Options...")) options = a;
    ASSERT_NE(options, nullptr);
    TDialogWalk walk;
    walk.Confirm = [&](const std::function<void(QWidget&)>& act) {
        return ConfirmDialog<experiments::TfOptionsFrm>([&] { options->trigger(); }, act, "btnOK");
    };
    walk.Stored = [&] { return OptionsBytes(); };
    walk.Reload = [&] { ReadOptionsAgain(); };
    walk.TextFile = true;
    const TDialogWalked walked = Walk(walk);
    EXPECT_TRUE(walked.Faults.empty()) << ::testing::PrintToString(walked.Faults);
    EXPECT_EQ(walked.Names.size(), 3u) << ::testing::PrintToString(walked.Names);
}

// "Custom Variables" of File > "Import Data File...": a custom variable the user added and picked for the
// import's first column, its name and its unit edited in turn ("Edit" on it, as a user reaches the two
// fields) and OK clicked; the options file the program writes holds what was typed (a unit outside ASCII
// included), and OK with nothing changed leaves its bytes as they were. The import's first column keeps
// the variable it was edited into.
TEST_F(DialogEditsApp, EveryFieldOfTheCustomUnitsWindowReachesTheOptionsFile) {
    Start();
    ShowMainWindow();
    // Done in the import window once the custom units window closed.
    std::function<void(textio::TImportTextWin&)> inImport = [](textio::TImportTextWin&) {};
    TDialogWalk walk;
    walk.Confirm = [&](const std::function<void(QWidget&)>& act) {
        return CustomUnitsOfImport(act, inImport);
    };
    walk.Host = [](QWidget* w) { return dynamic_cast<textio::TImportTextWin*>(w) != nullptr; };
    // The options file's texts are Windows-1252 bytes.
    walk.Stored = [&] { return platform::FromWin1252(OptionsBytes()).toStdString(); };
    walk.Reload = [&] {
        ReadOptionsAgain();
        EXPECT_TRUE(foundation::LoadCustomUnits(foundation::OptionsFilePath()));
    };
    walk.TextFile = true;
    walk.TextFor = [](QWidget* w) {
        return w->objectName() == "tUnit" ? std::string("µA·cm²") : std::string();
    };
    // The user's own variable (the last) selected and "Edit" clicked.
    walk.Reveal = [](QWidget& dialog, QWidget*) {
        auto* list = Find<QListWidget>(&dialog, "ListBox1");
        UserClickItem(list, list->model()->index(list->count() - 1, 0));
        UserClick(Find<QPushButton>(&dialog, "bEdit"));
    };
    walk.AfterRead = [](QWidget& dialog) { UserClick(Find<QToolButton>(&dialog, "bCancelEdit")); };
    inImport = [](textio::TImportTextWin& win) {
        UserTick(Find<QCheckBox>(&win, "cbAutoDetect"), false);
        UserPick(Find<QComboBox>(&win, "cColVar"), QStringLiteral("Flow/ml"));
    };
    ASSERT_TRUE(walk.Confirm([](QWidget& w) {
        UserClick(Find<QPushButton>(&w, "bAdd"));
        UserType(Find<QLineEdit>(&w, "tName"), "Flow");
        UserType(Find<QLineEdit>(&w, "tUnit"), "ml");
    }));
    ASSERT_NE(walk.Stored().find("=Flow/ml"), std::string::npos) << walk.Stored();
    std::string columns;
    inImport = [&](textio::TImportTextWin& win) {
        columns = Find<QLabel>(&win, "lColumns")->text().toStdString();
    };
    ASSERT_TRUE(walk.Confirm([](QWidget&) {}));
    ASSERT_EQ(columns.substr(0, 8), "Flow/ml ");
    const TDialogWalked walked = Walk(walk);
    EXPECT_TRUE(walked.Faults.empty()) << ::testing::PrintToString(walked.Faults) << "\n" << walk.Stored();
    EXPECT_EQ(walked.Names.size(), 2u) << ::testing::PrintToString(walked.Names);
    ASSERT_TRUE(walk.Confirm([](QWidget&) {}));
    EXPECT_EQ(columns.substr(0, columns.find(' ')), "Typed") << columns;
}

// File > "Import Data File...": every setting of the import (separators, columns, the variable of a
// column, the file format, the current's convention, the automatic detection) changed in turn and the
// window closed; the options file the program writes holds each under its own key, and the window opened
// again after the options file was read again shows it.
TEST_F(DialogEditsApp, EveryFieldOfTheImportWindowReachesTheOptionsFile) {
    Start();
    ShowMainWindow();
    QAction* menu = Program->MainForm().findChild<QAction*>("mnuImportDataFile");
    ASSERT_NE(menu, nullptr);
    TDialogWalk walk;
    walk.Confirm = [&](const std::function<void(QWidget&)>& act) {
        return ConfirmDialog<textio::TImportTextWin>([&] { menu->trigger(); }, act, "bClose");
    };
    walk.Stored = [&] { return OptionsBytes(); };
    walk.Reload = [&] { ReadOptionsAgain(); };
    walk.TextFile = true;
    walk.TextFor = [](QWidget* w) {
        return w->objectName() == "tColNb" ? std::string("4") : w->objectName() == "tCurCol" ? "3" : "";
    };
    walk.LeftTo = [](QWidget* w) {
        if (w->objectName() == "cShowTabAndSpace") return std::string("chooses how the file shows");
        // The reader takes "." and "," alike as the decimal separator: the list only shows it.
        return w->objectName() == "cDecSep" ? std::string("shown only: the reader takes both separators")
                                            : "";
    };
    // The columns' fields are greyed while the variables are detected: the user unticks the detection to
    // reach them (the number of columns is typed before the column, which it bounds).
    walk.Reveal = [](QWidget& dialog, QWidget* w) {
        static const std::set<QString> columns{"tColNb", "tCurCol", "cColVar"};
        if (columns.count(w->objectName())) UserTick(Find<QCheckBox>(&dialog, "cbAutoDetect"), false);
    };
    walk.TicksLast = true;
    // The first Close stores the format the window guessed from the settings (none was chosen before).
    ASSERT_TRUE(walk.Confirm([](QWidget&) {}));
    const TDialogWalked walked = Walk(walk);
    EXPECT_TRUE(walked.Faults.empty()) << ::testing::PrintToString(walked.Faults);
    EXPECT_GE(walked.Names.size(), 8u)
        << ::testing::PrintToString(walked.Names) << ::testing::PrintToString(walked.LeftOut);
}

// Help > "Check for Updates..." with the version server answering: the frequency of the check changed and
// the window closed; the options file holds it under its own key and the window opened again after the
// options file was read again shows it. (The time of the last check, which each check writes, is left out.)
TEST_F(DialogEditsApp, EveryFieldOfTheUpdateCheckReachesTheOptionsFile) {
    lu::test::TLocalHttpServer server("[Ondrix Luvenor update]\r\nenabled=1\r\nversion=9.99\r\n"
                                      "url=http://127.0.0.1/new.html\r\n");
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    // The check of the start (no server then) has ended.
    ASSERT_NE(experiments::InternetManager(), nullptr);
    ASSERT_TRUE(lu::test::PumpUntil([] { return !experiments::InternetManager()->ThreadBusy(); }, 20000));
    Boxes.Clear();
    experiments::SetWebServerAddresses(server.Base(), "");
    QAction* check = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == QStringLiteral("Check for Updates...")) check = a;
    ASSERT_NE(check, nullptr);
    TDialogWalk walk;
    walk.Confirm = [&](const std::function<void(QWidget&)>& act) {
        bool shown = false, closed = false;
        WhenModalShows<experiments::TfUpdate>(
            [&](experiments::TfUpdate& w) {
                shown = true;
                act(w);
                UserClick(Find<QAbstractButton>(&w, "btnClose"));
                closed = !w.isVisible();
                if (!closed) w.reject();
            },
            20000);
        check->trigger();
        EXPECT_TRUE(lu::test::PumpUntil([&] { return shown; }, 20000));
        Pump(20);
        return closed;
    };
    walk.Stored = [&] {
        std::istringstream lines(OptionsBytes());
        std::string kept, line;
        while (std::getline(lines, line))
            if (line.rfind("PreviousTest=", 0) != 0) kept += line + "\n";
        return kept;
    };
    walk.Reload = [&] { ReadOptionsAgain(); };
    walk.TextFile = true;
    const TDialogWalked walked = Walk(walk);
    experiments::SetWebServerAddresses("", "");
    EXPECT_TRUE(walked.Faults.empty()) << ::testing::PrintToString(walked.Faults);
    EXPECT_EQ(walked.Names, std::vector<std::string>{"cmboFrequency"})
        << ::testing::PrintToString(walked.LeftOut);
}

// Titles typed in the custom units window read back at the next start as the window showed them: a title
// of the program's own variables (those of the external devices and every accessory's name, in any case)
// is refused with a message, as the options file would not give it back, and blanks around a name or a
// unit, which the options file does not keep, are not taken.
TEST_F(DialogEditsApp, TheCustomUnitsWindowStoresOnlyTitlesTheNextStartReadsBack) {
    Start();
    ShowMainWindow();
    struct TTyped {
        std::string Name, Unit, Refusal; // Refusal: the message, empty where the title is taken
    };
    const std::string refused = " is already a variable of the program !";
    std::vector<TTyped> typed = {{"T",
                                  "\xB0"
                                  "C",
                                  "T/\xB0"
                                  "C" +
                                      refused},
                                 {"SPEED", "rpm", "SPEED/rpm" + refused},
                                 {"Delta(Freq)", "Hz", "Delta(Freq)/Hz" + refused},
                                 {"Delta(R)", "Ohm", "Delta(R)/Ohm" + refused},
                                 {"I", "mA", "I/mA" + refused},
                                 {" Flow ", " ml ", ""}};
    for (const std::string& name : instruments::AccessoryNames())
        if (!name.empty())
            typed.push_back({datafiles::VarTitleName(name), datafiles::VarTitleUnit(name), name + refused});
    const auto none = [](textio::TImportTextWin&) {};
    for (const TTyped& t : typed) {
        SCOPED_TRACE(t.Name + "|" + t.Unit);
        std::vector<std::string> shown;
        ASSERT_TRUE(CustomUnitsOfImport(
            [&](QWidget& w) {
                UserClick(Find<QPushButton>(&w, "bAdd"));
                UserType(Find<QLineEdit>(&w, "tName"), platform::FromWin1252(t.Name));
                UserType(Find<QLineEdit>(&w, "tUnit"), platform::FromWin1252(t.Unit));
                UserClick(Find<QToolButton>(&w, "bAcceptEdit"));
                EXPECT_EQ(Boxes.Texts(), t.Refusal.empty() ? std::vector<std::string>()
                                                           : std::vector<std::string>{t.Refusal});
                Boxes.Clear();
                if (auto* cancel = Find<QToolButton>(&w, "bCancelEdit"); cancel->isEnabled())
                    UserClick(cancel);
                auto* list = Find<QListWidget>(&w, "ListBox1");
                for (int i = 0; i < list->count(); ++i)
                    shown.push_back(platform::ToWin1252(list->item(i)->text()));
            },
            none));
        OptionsBytes();
        ASSERT_TRUE(foundation::LoadCustomUnits(foundation::OptionsFilePath()));
        EXPECT_EQ(foundation::CustomUnitList(), shown);
    }
    EXPECT_EQ(foundation::CustomUnitList().back(), "Flow/ml");
}

// "Report..." of a graph showing a data file, the report made from the shipped template: every field of
// every page typed over and OK clicked; the report beside the data file holds what was typed, and OK with
// nothing changed leaves its bytes as they were.
TEST_F(DialogEditsApp, EveryFieldOfTheReportReachesTheReportFile) {
    Start();
    ShowMainWindow();
    ShowCVFile();
    const char* bin = std::getenv("LU_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    std::filesystem::copy_file(std::string(bin) + "/DefaultReport.rep", graphs::DefaultReportPath(),
                               std::filesystem::copy_options::overwrite_existing);
    graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(graph, nullptr);
    TDialogWalk walk;
    walk.Confirm = [&](const std::function<void(QWidget&)>& act) {
        return ConfirmDialog<graphs::TReportWin>(
            [&] {
                graph->PopupMnu2DPopup();
                graph->PopupMnu2D()->findChild<QAction*>("mnuReport")->trigger();
            },
            act, "bOK");
    };
    const std::string report = Tmp.Root() + "data/cell.rep";
    walk.Stored = [&] { return DialogEditFileBytes(report); };
    walk.TextFile = true;
    Boxes.Answer({platform::IDYES}); // a report made from the template
    ASSERT_TRUE(walk.Confirm([](QWidget&) {}));
    Boxes.Clear();
    ASSERT_FALSE(walk.Stored().empty());
    const TDialogWalked walked = Walk(walk);
    EXPECT_TRUE(walked.Faults.empty()) << ::testing::PrintToString(walked.Faults);
    EXPECT_GE(walked.Names.size(), 5u) << ::testing::PrintToString(walked.Names);
}

// "&Graph Properties..." as above, each OK followed by another file shown in the graph and the first opened
// again with its graph style (which writes the style of the file shown before): every field changed in turn
// reaches the style file, and OK with nothing changed, the file shown again, leaves its bytes as they were.
TEST_F(DialogEditsApp, TheGraphStyleFileKeepsItsBytesThroughOkAndTheFileShownAgain) {
    InstallFactoryStyle();
    Start();
    ShowMainWindow();
    const std::string folder = Tmp.Root() + "data/";
    std::filesystem::create_directories(folder);
    // Ewe against time: at equal scale the axes' labels, so the plot's size, change with the ranges.
    for (const auto& [name, n] : {std::pair{"walk.kxr", 60}, std::pair{"other.kxr", 20}})
        Tmp.WriteFile(std::string("data/") + name,
                      graphs::test::DataFileBytes(
                          {4, 6}, n, 6, [](int var, int i) { return var == 4 ? i : -0.2 + 0.01 * i; }));
    ShowFileWithAxes(folder, "walk.kxr", 4, 6);
    const std::string styleFile = graphs::GraphStyleFileName(folder + "walk.kxr");
    TDialogWalk walk;
    walk.Confirm = [&](const std::function<void(QWidget&)>& act) {
        graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
        const bool closed = ConfirmDialog<graphs::TGraphPropertiesWin>(
            [&] {
                graph->PopupMnu2DPopup();
                graph->PopupMnu2D()->findChild<QAction*>("mnuGraphProperties")->trigger();
            },
            act, "bOK");
        const std::string stored = DialogEditFileBytes(styleFile);
        ShowFileWithAxes(folder, "other.kxr", 4, 6);
        ShowFileWithAxes(folder, "walk.kxr", 4, 6);
        EXPECT_EQ(DialogEditFileBytes(styleFile), stored) << "written again as the graph showed another file";
        return closed;
    };
    walk.Stored = [&] { return DialogEditFileBytes(styleFile); };
    walk.TicksLast = true;
    int bound = 0;
    walk.TextFor = [&](QWidget* w) { return GraphPropertiesBoundText(w, bound); };
    walk.Reveal = RevealGraphPropertiesPage;
    // What the options file keeps (display options, current convention, screen format) is the other
    // walk's; the graph styles' choice is no field of the file's style.
    walk.LeftTo = [](QWidget* w) {
        const QString name = w->objectName();
        if (name == "cmboGraphType" || name == "rbtnGraphStyles" || name == "rbtnProperties")
            return std::string("chooses the style edited, not a value of it");
        for (const char* option :
             {"ckbFastDiplayMode", "nFastDisplayNb", "ckbUnderSample", "nUnderSample", "ckbScrollGraph",
              "nScrollGraphPoints", "rbAppliedCurrentConv", "rbAmericanCurrentConv", "cmboScreenFormat"})
            if (name == option) return std::string("an option of the program, in the options file");
        return std::string();
    };
    // Walked at equal scale, the axes following the data: every OK scales them again.
    ASSERT_TRUE(walk.Confirm([&](QWidget& w) {
        auto* box = Find<QCheckBox>(&w, "ckbXY1proportional");
        walk.Reveal(w, box);
        UserShowReachableTabs(box);
        UserClick(box);
    }));
    ASSERT_TRUE(std::filesystem::exists(styleFile));
    const TDialogWalked walked = Walk(walk);
    EXPECT_TRUE(walked.Faults.empty()) << ::testing::PrintToString(walked.Faults);
    EXPECT_GE(walked.Names.size(), 40u) << ::testing::PrintToString(walked.Names);
}

} // namespace
} // namespace lu::app::test
