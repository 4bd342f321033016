// Dialogs that edit stored state write what the user gave them: every field of the dialog, taken from its
// widget tree, is changed as a user does (typed, picked, ticked), the dialog confirmed, and the file the
// dialog must change read back; the oracle is what was typed. Confirmed with nothing changed, the stored
// bytes stay as they were (no value shown rounded and written back).
#include "AppFixture.h"
#include "UserActions.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/OptionsFile.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/WarnSurf.h"
#include "platform/MessageBoxService.h"
#include "simulation/CVSimExamples.h"
#include "simulation/ui/CVSimExWin.h"
#include "simulation/ui/CVSimPage.h"
#include "simulation/ui/EditZModelWin.h"
#include "simulation/ui/ZFitPage.h"

namespace lu::app::test {
namespace {

// The editable fields of a dialog, in its widget tree's order: number edits, line and text edits, lists,
// check boxes, spin boxes. The inner editors of number edits, lists and spin boxes are parts of their
// owners; read-only fields are named in `leftOut`.
std::vector<QWidget*> DialogEditFields(QWidget* dialog, std::vector<std::string>& leftOut) {
    std::vector<QWidget*> fields;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != dialog; p = p->parentWidget())
            if (dynamic_cast<foundation::TNumEdit*>(p) || qobject_cast<QComboBox*>(p) ||
                qobject_cast<QAbstractSpinBox*>(p))
                inner = true;
        const bool field = dynamic_cast<foundation::TNumEdit*>(w) || qobject_cast<QLineEdit*>(w) ||
                           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QCheckBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                           qobject_cast<QListWidget*>(w);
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

// Changes `w` as a user does, the `n`th field changed: a number within the field's limits and of its
// decimals, a text naming the field (or `text` where the field takes only some), the next entry of a list,
// a tick. Returns the bytes the stored state must then hold (a number as the single it is stored as, or
// as its text for a text file), empty for a pick or a tick.
std::string DialogEditChange(QWidget* w, int n, bool textFile = false, const std::string& text = {}) {
    if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w)) {
        double value = 12.0 + n + 0.5;
        if (edit->MaxValue() > edit->MinValue() && (value < edit->MinValue() || value > edit->MaxValue()))
            value = (edit->MinValue() + edit->MaxValue()) / 2;
        char typed[64];
        std::snprintf(typed, sizeof typed, "%.*f",
                      edit->ValueReal ? static_cast<int>(edit->ValueDigits()) : 0, value);
        UserTypeNumber(edit, QString::fromLatin1(typed));
        if (textFile) return typed;
        const float single = static_cast<float>(std::strtod(typed, nullptr));
        return std::string(reinterpret_cast<const char*>(&single), sizeof single);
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
    if (auto* list = qobject_cast<QComboBox*>(w))
        UserPickRow(list, (list->currentIndex() + 1) % list->count());
    else if (auto* box = qobject_cast<QAbstractButton*>(w))
        UserClick(box);
    return {};
}

// Whether the stored bytes `after` hold the change: what was typed, found where it was not before (in a
// text file: in a line the file did not hold before), or bytes other than before for a pick or a tick.
bool DialogEditReached(const std::string& before, const std::string& after, const std::string& typed,
                       bool textFile = false) {
    if (typed.empty()) return after != before;
    if (!textFile) return after.find(typed) != std::string::npos && before.find(typed) == std::string::npos;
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

// The cell characteristics a data file holds, in its settings module and in its LOG, as bytes.
std::string DialogEditCellBytes(const std::string& file) {
    datafiles::TCellCharacteristics cell;
    int16_t code = 0;
    EXPECT_TRUE(datafiles::LoadCellCharOfFile(file, cell, code)) << file;
    std::string bytes(reinterpret_cast<const char*>(cell.Bytes.data()), cell.Bytes.size());
    int h = -1;
    datafiles::TLogHead head;
    int64_t pos = 0;
    datafiles::TModuleHeader mh;
    if (datafiles::ReadLogModuleHead(h, file, true, head, pos, mh))
        bytes += "|LOG|" + std::string(reinterpret_cast<const char*>(head.CellChar.Bytes.data()),
                                       head.CellChar.Bytes.size());
    datafiles::CloseFileSafe(h);
    return bytes;
}

std::string DialogEditFileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class DialogEditsApp : public AppTest {
protected:
    // A CV data file shown in a graph, as the analysis pages need one.
    void ShowCVFile() {
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 8}, 40, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                      }));
        ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 6, 8);
    }
};

// "Edit Surface and Mass..." of a recorded CV's graph: every field (the surface, the mass and their
// units) changed in turn and the dialog confirmed; the data file's cell characteristics (settings and
// LOG) hold what was typed, a unit picked changes them. Confirmed with nothing changed (the surface and
// mass stored with more decimals than shown), the file's bytes stay as they were.
TEST_F(DialogEditsApp, EveryFieldOfTheSurfaceAndMassEditorReachesTheDataFile) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::CV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    UserClickTreeItem(browser.Tree(), browser.CurSelection().ExpNode);
    UserTypeNumber(Find<foundation::TNumEdit>(&Program->MainForm(), "edtSurface"), "0.0707");
    UserTypeNumber(Find<foundation::TNumEdit>(&Program->MainForm(), "edtMass"), "0.0123456");
    const std::vector<std::string> files = RunToItsEnd(e, "dialog.kxr");
    ASSERT_EQ(files.size(), 1u);
    const std::string file = files[0];
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(file);
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* graph = window->GetActiveGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return graph->Traces()->SelectedTrace() != nullptr; }, 5000));
    // The dialog opened from the graph's menu, `act` done in it, then OK.
    const auto inDialog = [&](const std::function<void(graphs::TfWarnSufMassWin&)>& act) {
        graph->PopupMnu2DPopup();
        RunModal<graphs::TfWarnSufMassWin>(graph->PopupMnu2D()->findChild<QAction*>("mnuEditSurfaceMass"),
                                           [&](graphs::TfWarnSufMassWin& w) {
                                               act(w);
                                               UserClick(Find<QPushButton>(&w, "btnOK"));
                                           });
    };
    std::string stored = DialogEditCellBytes(file);
    inDialog([](graphs::TfWarnSufMassWin&) {});
    EXPECT_EQ(DialogEditCellBytes(file), stored) << "OK with nothing changed";

    std::vector<std::string> names, leftOut, faults;
    inDialog([&](graphs::TfWarnSufMassWin& w) {
        for (QWidget* field : DialogEditFields(&w, leftOut))
            names.push_back(field->objectName().toStdString());
    });
    int n = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string typed;
        inDialog([&](graphs::TfWarnSufMassWin& w) {
            typed = DialogEditChange(Find<QWidget>(&w, name.c_str()), ++n);
        });
        const std::string after = DialogEditCellBytes(file);
        if (!DialogEditReached(stored, after, typed)) faults.push_back(name + ": not in the file as given");
        stored = after;
        inDialog([](graphs::TfWarnSufMassWin&) {});
        if (DialogEditCellBytes(file) != stored) faults.push_back(name + ": OK after it changed the file");
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    EXPECT_EQ(names.size(), 4u) << ::testing::PrintToString(names);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    RecordProperty("Fields", static_cast<int>(names.size()));
    RecordProperty("LeftOut", ::testing::PrintToString(leftOut));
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
    const auto inExamples = [&](const std::function<void(simulation::TCVsimExWin&)>& act) {
        bool shown = false;
        WhenModalShows<simulation::TCVsimExWin>([&](simulation::TCVsimExWin& win) {
            shown = true;
            if (win.lbTitle->count() > simulation::kCVBuiltInExamples)
                UserClickItem(win.lbTitle, win.lbTitle->model()->index(simulation::kCVBuiltInExamples, 0));
            act(win);
            if (win.isVisible()) UserClick(win.bClose);
        });
        UserClick(page->Mech.bExample);
        EXPECT_TRUE(shown);
    };
    inExamples([](simulation::TCVsimExWin& win) { UserClick(win.bAdd); });
    std::string stored = DialogEditFileBytes(path);
    ASSERT_NE(stored.find("Custom1"), std::string::npos) << stored;
    inExamples([](simulation::TCVsimExWin&) {});
    EXPECT_EQ(DialogEditFileBytes(path), stored) << "closed with nothing changed";

    std::vector<std::string> names, leftOut, faults;
    inExamples([&](simulation::TCVsimExWin& win) {
        for (QWidget* field : DialogEditFields(&win, leftOut))
            names.push_back(field->objectName().toStdString());
    });
    int n = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string typed;
        inExamples([&](simulation::TCVsimExWin& win) {
            typed = DialogEditChange(Find<QWidget>(&win, name.c_str()), ++n);
        });
        const std::string after = DialogEditFileBytes(path);
        if (!DialogEditReached(stored, after, typed)) faults.push_back(name + ": not in the file as given");
        stored = after;
        inExamples([](simulation::TCVsimExWin&) {});
        if (DialogEditFileBytes(path) != stored) faults.push_back(name + ": closing changed the file");
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults) << "\n" << stored;
    EXPECT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    RecordProperty("Fields", static_cast<int>(names.size()));
    RecordProperty("LeftOut", ::testing::PrintToString(leftOut));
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
    // The options file as the program writes it when it closes.
    const auto stored = [&] {
        EXPECT_EQ(foundation::SaveINIoptions(nullptr, Program->Settings().Sections()).Refusal, "");
        return DialogEditFileBytes(foundation::OptionsFilePath());
    };
    const auto inEditor = [&](const std::function<void(simulation::TEditZModelWin&)>& act) {
        bool shown = false;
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
            if (!win.isVisible()) return;
            ADD_FAILURE() << "OK left the editor open: " << ::testing::PrintToString(Boxes.Texts());
            UserClick(win.bCancel);
        });
        UserClick(page->bEditModel_ZF);
        EXPECT_TRUE(shown);
    };
    std::string before = stored();
    inEditor([](simulation::TEditZModelWin&) {});
    EXPECT_TRUE(stored() == before) << "OK with nothing changed";

    std::vector<std::string> names, leftOut, faults;
    inEditor([&](simulation::TEditZModelWin& win) {
        for (QWidget* field : DialogEditFields(&win, leftOut))
            if (field == win.tModel)
                leftOut.push_back(
                    "tModel: the circuit typed is added to the list (Add), whose own tests read it");
            else
                names.push_back(field->objectName().toStdString());
    });
    // Walked from the last: "All Circuits" unticked while no filter is ticked shows the same list as ticked
    // (both are stored as no filter); ticked after the filters it takes them away.
    std::reverse(names.begin(), names.end());
    int n = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string typed;
        bool greyed = false;
        inEditor([&](simulation::TEditZModelWin& win) {
            QWidget* w = Find<QWidget>(&win, name.c_str());
            greyed = !w->isEnabled();
            if (!greyed) typed = DialogEditChange(w, ++n, true, name == "tElts" ? "R,Q,L" : "");
        });
        if (greyed) {
            leftOut.push_back(name + ": greyed");
            continue;
        }
        const std::string after = stored();
        if (!DialogEditReached(before, after, typed, true))
            faults.push_back(name + ": not in the file as given");
        before = after;
        inEditor([](simulation::TEditZModelWin&) {});
        if (stored() != before) faults.push_back(name + ": OK after it changed the file");
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    EXPECT_EQ(names.size(), 5u) << ::testing::PrintToString(names);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    RecordProperty("Fields", static_cast<int>(names.size()));
    RecordProperty("LeftOut", ::testing::PrintToString(leftOut));
    analysis::AnalysisWindow()->close();
}

} // namespace
} // namespace lu::app::test
