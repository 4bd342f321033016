// Edits made in the experiment tree's panes reach the very next run: the data file's header describes the
// cell and the hardware the user has just given, not those of the run before. Every field of the cell pane
// and the device pane, taken from their widget trees, is edited in turn and its value looked for in the
// file of the run that follows.
#include "AppFixture.h"
#include "UserActions.h"

#include "catalogue/TechniqueCodes.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/Recording.h"
#include "catalogue/FileParameters.h"
#include "experiments/LuExperiment.h"
#include "techniques/model/Technique.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/ui/NumEdit.h"
#include "datafiles/FileAccess.h"
#include "datafiles/ModularFile.h"
#include "instruments/ui/CollapsibleSection.h"
#include "instruments/ui/DeviceSelectionForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QApplication>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <type_traits>
#include <variant>

namespace lu::app::test {
namespace {

// Types `text` into a number edit as a user does: a click opens its editor, the old text is replaced.
void PaneEditTypeNumber(foundation::TNumEdit* edit, const char* text) {
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    edit->Editor()->selectAll();
    QTest::keyClicks(edit->Editor(), QString::fromLatin1(text));
}

void PaneEditTypeLine(QLineEdit* edit, const char* text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

struct TPaneEdit {
    const char* Name;
    // Selects the tree node of the pane (1: experiment, 2: device) and edits it as a user does.
    std::function<void(experiments::TfMainForm&)> Edit;
    // Checks what the data file's header holds.
    std::function<void(const datafiles::TTechniqueSettings&)> Check;
};

TEST_F(AppTest, AnEditInTheCellOrDevicePaneReachesTheHeaderOfTheNextRunsFile) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    // A series-4 instrument: its recording options can be chosen.
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 4), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    using C = datafiles::TCellCharacteristics;
    using R = datafiles::TRecordOptions;
    const std::vector<TPaneEdit> edits = {
        {"surface and mass",
         [](experiments::TfMainForm& form) {
             UserClickTreeItem(form.Browser()->Tree(), form.Browser()->CurSelection().ExpNode);
             PaneEditTypeNumber(Find<foundation::TNumEdit>(&form, "edtSurface"), "0.0707");
             PaneEditTypeNumber(Find<foundation::TNumEdit>(&form, "edtMass"), "0.0123456");
             QTest::mouseClick(Find<QLineEdit>(&form, "edtMaterial"), Qt::LeftButton);
         },
         [](const datafiles::TTechniqueSettings& s) {
             EXPECT_EQ(s.CellChar.F32(C::oSurface), 0.0707f);
             EXPECT_EQ(s.CellChar.F32(C::oCharMass), 0.0123456f);
         }},
        {"electrolyte and surface",
         [](experiments::TfMainForm& form) {
             UserClickTreeItem(form.Browser()->Tree(), form.Browser()->CurSelection().ExpNode);
             PaneEditTypeLine(Find<QLineEdit>(&form, "edtElectrolyte"), "KCl");
             PaneEditTypeNumber(Find<foundation::TNumEdit>(&form, "edtSurface"), "2");
             QTest::mouseClick(Find<QLineEdit>(&form, "edtMaterial"), Qt::LeftButton);
         },
         [](const datafiles::TTechniqueSettings& s) {
             EXPECT_EQ(s.CellChar.Str(C::oElectrolyte, 80), "KCl");
             EXPECT_EQ(s.CellChar.F32(C::oSurface), 2.0f);
         }},
        {"CE to ground",
         [](experiments::TfMainForm& form) {
             UserClickTreeItem(form.Browser()->Tree(), form.Browser()->CurSelection().DeviceNode);
             auto* connection = Find<QComboBox>(form.Browser()->DeviceSelPane(), "cmbElectConn");
             ASSERT_TRUE(connection->isEnabled());
             QStringList shown;
             int ce = -1;
             for (int i = 0; i < connection->count(); ++i) {
                 shown << connection->itemText(i);
                 if (connection->itemText(i).startsWith(QStringLiteral("CE"), Qt::CaseInsensitive)) ce = i;
             }
             ASSERT_GE(ce, 0) << shown.join(QStringLiteral(", ")).toStdString();
             UserPick(connection, connection->itemText(ce));
         },
         [](const datafiles::TTechniqueSettings& s) { EXPECT_TRUE(s.IsCEToGroundConnection()); }},
        {"record Analog IN 1",
         [](experiments::TfMainForm& form) {
             UserClickTreeItem(form.Browser()->Tree(), form.Browser()->CurSelection().DeviceNode);
             auto* ain1 = Find<QCheckBox>(form.Browser()->DeviceSelPane(), "ckbAin1");
             ASSERT_TRUE(ain1->isEnabled());
             ASSERT_FALSE(ain1->isChecked());
             ain1->click();
         },
         [](const datafiles::TTechniqueSettings& s) { EXPECT_EQ(s.RecordOptions.U8(R::oRecAin1), 1); }},
    };
    int run = 0;
    for (const TPaneEdit& edit : edits) {
        SCOPED_TRACE(edit.Name);
        edit.Edit(Program->MainForm());
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<std::string> files = RunToItsEnd(e, "pane" + std::to_string(++run) + ".kxr");
        ASSERT_EQ(files.size(), 1u);
        int32_t techID = 0;
        datafiles::TParamBlock block;
        datafiles::TTechniqueSettings stored(0);
        std::string reason;
        ASSERT_TRUE(datafiles::GetParamsFromFile(files[0], techID, block, stored, reason)) << reason;
        edit.Check(stored);
    }
}

// The bytes of the settings module of a data file (the cell, recording, instrument and hardware records and
// the technique's parameters); empty when it has none.
std::string PaneEditSettingsBytes(const std::string& file) {
    int64_t pos = 0;
    datafiles::TModuleHeader header;
    int h = -1;
    const bool found = datafiles::FindModule(file, datafiles::kSetShort, {}, pos, header, h);
    datafiles::CloseFileSafe(h);
    if (!found || header.Length <= 0) return {};
    std::ifstream in(file, std::ios::binary);
    in.seekg(pos);
    std::string bytes(static_cast<size_t>(header.Length), '\0');
    in.read(bytes.data(), header.Length);
    return in ? bytes : std::string();
}

// A control's name, or its class and caption when it has none.
std::string PaneEditName(QWidget* w) {
    if (!w->objectName().isEmpty()) return w->objectName().toStdString();
    const auto* button = qobject_cast<QAbstractButton*>(w);
    return std::string(w->metaObject()->className()) +
           (button ? " \"" + button->text().toStdString() + "\"" : "");
}

// A field of a pane as a user meets it: its node, the section that holds it, and a name for the messages.
struct TPaneField {
    QTreeWidgetItem* Node = nullptr;
    QWidget* Control = nullptr;
    std::string Name;
};

// The fields of a pane, in the order its widget tree holds them: number edits, line and text edits, lists,
// check boxes and radio buttons, lists of ticked items. The inner editors of number edits and lists are
// parts of their owners. The instrument's discovery panel ("Device" section) chooses the connection, which
// no data file stores.
std::vector<QWidget*> PaneEditFields(QWidget* pane, std::vector<std::string>& leftOut) {
    std::vector<QWidget*> fields;
    for (QWidget* w : pane->findChildren<QWidget*>()) {
        bool inner = false, discovery = false;
        for (QWidget* p = w->parentWidget(); p && p != pane; p = p->parentWidget()) {
            if (dynamic_cast<foundation::TNumEdit*>(p) || qobject_cast<QComboBox*>(p)) inner = true;
            if (p->objectName() == QStringLiteral("fXLQadddevice")) discovery = true;
        }
        const bool field = dynamic_cast<foundation::TNumEdit*>(w) || qobject_cast<QLineEdit*>(w) ||
                           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
                           qobject_cast<QListWidget*>(w);
        if (!field || inner) continue;
        if (discovery)
            leftOut.push_back(PaneEditName(w) + ": chooses the instrument connection");
        else
            fields.push_back(w);
    }
    return fields;
}

// What a field of a pane shows: its text, its pick or its tick (empty for a list of ticked items).
std::string PaneEditShown(QWidget* w) {
    if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w)) return edit->Text();
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text().toStdString();
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return text->toPlainText().toStdString();
    if (auto* list = qobject_cast<QComboBox*>(w)) return list->currentText().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->isChecked() ? "ticked" : "not ticked";
    return {};
}

// Every field of the cell pane and of the device pane edited as a user does, each after the one before,
// and Run clicked after each: the settings of the run's file hold what was typed (a number as the single
// the file stores, a text as its bytes), and a pick or a tick changes them from the run before. A ticked
// channel gives one file more. Then the file's cell, hardware and recording records are given back to the
// experiment (as the settings of a loaded file are) and the pane shown again: the field must show what it
// showed once changed, so each value went under its own key of the file, not under another field's. The
// oracle is the file: nothing of the panes' own is read back.
TEST_F(AppTest, EveryFieldOfTheCellAndDevicePanesReachesTheFileOfTheNextRun) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    // A series-4 instrument: its recording options can be chosen.
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 4), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    Boxes.AllowUnscripted();
    int run = 0;
    std::vector<std::string> files;
    std::string settings;
    const auto runOnce = [&] {
        files = RunToItsEnd(e, "sweep" + std::to_string(++run) + ".kxr");
        std::sort(files.begin(), files.end());
        settings = files.empty() ? std::string() : PaneEditSettingsBytes(files.front());
    };
    // The first run's end shows the technique's form, which brings the potential range of the technique's
    // settings to the technique's own range parameter (until a form shows, the settings keep the range
    // they were made with): the runs compared start after it.
    runOnce();
    ASSERT_EQ(files.size(), 1u);
    runOnce();
    ASSERT_FALSE(settings.empty());
    // Two runs with nothing edited write the same settings: what differs after an edit comes from it.
    const std::string first = settings;
    runOnce();
    ASSERT_EQ(settings, first);

    std::vector<TPaneField> fields;
    std::vector<std::string> leftOut, faults;
    for (const bool device : {false, true}) {
        QTreeWidgetItem* node = device ? browser.CurSelection().DeviceNode : browser.CurSelection().ExpNode;
        UserClickTreeItem(browser.Tree(), node);
        QWidget* pane = device ? static_cast<QWidget*>(browser.DeviceSelPane())
                               : Program->MainForm().findChild<QWidget*>(QStringLiteral("CellCharPane"));
        ASSERT_NE(pane, nullptr);
        for (QWidget* w : PaneEditFields(pane, leftOut))
            fields.push_back({node, w, (device ? "device pane / " : "cell pane / ") + PaneEditName(w)});
    }
    int reached = 0, number = 0;
    for (const TPaneField& field : fields) {
        SCOPED_TRACE(field.Name);
        UserClickTreeItem(browser.Tree(), field.Node);
        for (QWidget* p = field.Control->parentWidget(); p; p = p->parentWidget())
            if (auto* section = dynamic_cast<instruments::TCollapsibleSection*>(p)) UserOpenSection(section);
        QApplication::processEvents();
        QWidget* w = field.Control;
        if (w->objectName() == QStringLiteral("cmbMaster") && !e.IsStackOrBipotExperiment()) {
            leftOut.push_back(field.Name +
                              ": the master channel of stack and bipotentiostat techniques only");
            continue;
        }
        if (!w->isVisible() || !w->isEnabled()) {
            leftOut.push_back(field.Name + (w->isVisible() ? ": greyed" : ": not shown"));
            continue;
        }
        std::string typed; // bytes the file must hold
        bool oneFileMore = false;
        if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w)) {
            // A value of the field's own decimals, within its limits, that no other field was given.
            double value = 12.0 + ++number + 0.5;
            if (edit->MaxValue() > edit->MinValue() && (value < edit->MinValue() || value > edit->MaxValue()))
                value = (edit->MinValue() + edit->MaxValue()) / 2;
            char text[64];
            std::snprintf(text, sizeof text, "%.*f",
                          edit->ValueReal ? static_cast<int>(edit->ValueDigits()) : 0, value);
            UserTypeNumber(edit, QString::fromLatin1(text));
            const float single = static_cast<float>(std::strtod(text, nullptr));
            typed.assign(reinterpret_cast<const char*>(&single), sizeof single);
        } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
            typed = "Typed " + w->objectName().toStdString();
            UserType(line, QString::fromStdString(typed));
            UserLeave(line);
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            UserType(text, QStringLiteral("Typed"));
            QTest::keyClick(text, Qt::Key_Return);
            QTest::keyClicks(text, QStringLiteral("second line"));
            typed = "Typed\r\nsecond line";
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            if (list->count() < 2) {
                leftOut.push_back(field.Name + ": a single entry");
                continue;
            }
            UserPickRow(list, (list->currentIndex() + 1) % list->count());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            UserClick(button);
        } else if (auto* ticks = qobject_cast<QListWidget*>(w)) {
            int row = 0;
            while (row < ticks->count() && ticks->item(row)->checkState() == Qt::Checked)
                ++row;
            if (row == ticks->count()) {
                leftOut.push_back(field.Name + ": every item ticked");
                continue;
            }
            UserCheckItem(ticks, ticks->model()->index(row, 0));
            oneFileMore = true;
        }
        ASSERT_FALSE(HasFatalFailure());
        const std::string before = settings;
        const size_t filesBefore = files.size();
        runOnce();
        ASSERT_FALSE(files.empty());
        ++reached;
        if (oneFileMore && files.size() != filesBefore + 1)
            faults.push_back(field.Name + ": " + std::to_string(files.size()) + " files after " +
                             std::to_string(filesBefore));
        else if (!oneFileMore && !typed.empty() &&
                 (settings.find(typed) == std::string::npos || before.find(typed) != std::string::npos))
            faults.push_back(field.Name + ": what was typed is not in the file");
        else if (!oneFileMore && typed.empty() && settings == before)
            faults.push_back(field.Name + ": the file is as before the pick");
        else if (!oneFileMore) {
            // Read back under its own key: the records of the run's file given to the experiment, the
            // pane shown again from them.
            const std::string shown = PaneEditShown(w);
            int32_t techID = 0;
            datafiles::TParamBlock block;
            datafiles::TTechniqueSettings stored(0);
            std::string reason;
            ASSERT_TRUE(datafiles::GetParamsFromFile(files.front(), techID, block, stored, reason)) << reason;
            e.SetCellChar(stored.CellChar);
            e.SetAdvParam(stored.AdvParams);
            e.SetSaveOpt(stored.RecordOptions);
            UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode);
            UserClickTreeItem(browser.Tree(), field.Node);
            if (PaneEditShown(w) != shown)
                faults.push_back(field.Name + ": shows \"" + PaneEditShown(w) +
                                 "\" once the file's settings are read again, not \"" + shown +
                                 "\" as it was given");
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << reached << " fields:\n"
                                << ::testing::PrintToString(faults);
    EXPECT_GE(reached, 20);
    RecordProperty("Fields", reached);
    RecordProperty("LeftOut", ::testing::PrintToString(leftOut));
}

// Every node of the experiment tree (experiment, device, channel, techniques, each technique) clicked in
// turn, every section of the device pane opened, and the Techniques node clicked last, with nothing typed
// or picked: the next run's files hold the settings of the run before, also where the stored values have
// more decimals than the panes show (a surface and a mass of seven, comments of two lines, a custom potential
// range and recording ranges of no list entry, as the settings a data file loaded bring them).
TEST_F(AppTest, EveryNodeOfTheExperimentTreeShownAndLeftLeavesTheNextRunsFilesAsTheyWere) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 4), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::OCV, catalogue::techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    using C = datafiles::TCellCharacteristics;
    datafiles::TCellCharacteristics cell = e.GetCellChar();
    cell.SetF32(C::oSurface, 0.0707123f);
    cell.SetF32(C::oCharMass, 0.0123457f);
    cell.SetStr(C::oComments, 255, "first line\r\nsecond line");
    e.SetCellChar(cell);
    using R = datafiles::TRecordOptions;
    datafiles::TRecordOptions options = e.GetSaveOpt();
    options.SetF32(R::oAin1Min, -3.3f);
    options.SetF32(R::oAin1Max, 3.3f);
    e.SetSaveOpt(options);
    datafiles::TERangeDef& range = *e.Technique(1)->Settings->ERange;
    catalogue::TFileParameters& params = *e.Technique(1)->FileParams;
    for (int32_t i = 0; i < params.count(); ++i)
        if (params.GetTitle(i) == "E Range")
            params.SetValue(i, std::visit(
                                   [](auto v) -> catalogue::TVariant {
                                       if constexpr (std::is_arithmetic_v<decltype(v)>)
                                           return static_cast<decltype(v)>(4);
                                       else
                                           return v;
                                   },
                                   params.GetValue(i, 0)));
    range.RangeIndex = 4;
    range.Emin = -1.23456f;
    range.Emax = 1.98765f;
    int run = 0;
    const auto settings = [&] {
        std::vector<std::string> files = RunToItsEnd(e, "shown" + std::to_string(++run) + ".kxr");
        std::sort(files.begin(), files.end());
        std::vector<std::string> modules;
        for (const std::string& file : files)
            modules.push_back(PaneEditSettingsBytes(file));
        return modules;
    };
    // The first run's end shows a technique's form, which brings its settings' potential range to its own
    // range parameter (as in the sweep above): the runs compared start after it.
    settings();
    const std::vector<std::string> before = settings();
    ASSERT_EQ(before.size(), 2u);
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(browser.Tree()); *it; ++it)
        nodes.push_back(*it);
    for (QTreeWidgetItem* node : nodes) {
        UserClickTreeItem(browser.Tree(), node);
        for (QWidget* w : browser.DeviceSelPane()->findChildren<QWidget*>())
            if (auto* section = dynamic_cast<instruments::TCollapsibleSection*>(w); section && w->isVisible())
                UserOpenSection(section);
    }
    UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode);
    EXPECT_EQ(settings(), before) << nodes.size() << " nodes shown";
    EXPECT_GE(nodes.size(), 6u);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// Recording ranges of limits no list entry has (as the settings of a data file made on another instrument
// bring them): the lists show a default entry, and a tick of another recording option (which stores the
// frame's choices) leaves the stored limits as they were in the next run's file.
TEST_F(AppTest, ATickOfTheDevicePaneLeavesTheRangesItDidNotTouchAsTheyWereStored) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 4), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    using R = datafiles::TRecordOptions;
    datafiles::TRecordOptions options = e.GetSaveOpt();
    options.SetF32(R::oAin1Min, -3.3f);
    options.SetF32(R::oAin1Max, 3.3f);
    options.SetF32(R::oEceMin, -0.7f);
    options.SetF32(R::oEceMax, 0.7f);
    e.SetSaveOpt(options);
    UserClickTreeItem(browser.Tree(), browser.CurSelection().DeviceNode);
    auto* pane = browser.DeviceSelPane();
    UserOpenSection(pane->RecordBar());
    UserTick(Find<QCheckBox>(pane, "ckbAin2"));
    const std::vector<std::string> files = RunToItsEnd(e, "ranges.kxr");
    ASSERT_EQ(files.size(), 1u);
    const TFileHardware stored = ReadFileHardware(files[0]);
    EXPECT_EQ(stored.RecordOptions.U8(R::oRecAin2), 1) << "the tick";
    EXPECT_EQ(stored.RecordOptions.F32(R::oAin1Min), -3.3f);
    EXPECT_EQ(stored.RecordOptions.F32(R::oAin1Max), 3.3f);
    EXPECT_EQ(stored.RecordOptions.F32(R::oEceMin), -0.7f);
    EXPECT_EQ(stored.RecordOptions.F32(R::oEceMax), 0.7f);
}

} // namespace
} // namespace lu::app::test
