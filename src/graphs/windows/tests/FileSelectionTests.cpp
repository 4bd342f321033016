/*
 * Exercises the file selection behind the trace selector at two levels. The lower tests drive a
 * TFileSelectionSlots directly: files are loaded into slots counted from 1, variables are put on
 * X, Y1 or Y2, and BuildSelectionEntries turns the slots into entries or refuses with a message.
 * The upper tests drive a TLegendWin, whose Model holds the same kind of slots, through its rows,
 * its representation box and OK. Data files are written into the fixture's folder, and message
 * boxes are answered from a script and then compared by their exact texts. Answers therefore have
 * to be queued before the call that shows the box.
 */
#include <QCheckBox>
#include <QDialog>
#include <QLabel>

#include "GraphWindowTestSupport.h"
#include "datafiles/VarIds.h"
#include "foundation/UserSettings.h"
#include "graphs/windows/FileSelectionSlots.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

// Folder, where the data files are written, and Boxes, which answers and records the message
// boxes, are inherited from the base fixture.
class FileSelectionTest : public GraphWindowFixture {
protected:
    // Writes f0.kxr, f1.kxr and so on, and returns their paths in that order. The numbering
    // restarts with each call, so Files(32) followed by Files(1) names f0.kxr a second time.
    std::vector<std::string> Files(int n) {
        std::vector<std::string> paths;
        for (int i = 0; i < n; ++i)
            paths.push_back(WriteTimeEweFile(Folder, "f" + std::to_string(i) + ".kxr", 5));
        return paths;
    }
    // The texts of the boxes shown, oldest first. They pile up over a test until Boxes.Clear(), so
    // a test that looks at one call alone clears them before it.
    std::vector<std::string> Texts() const { return Boxes.Texts(); }
};

// Of 40 files the first 32 are loaded and the other 8 are refused with a single message, not one
// for each. The last file loaded becomes the current one, hence slot 32.
TEST_F(FileSelectionTest, FortyFilesLoadThirtyTwoThenRefuseTheRest) {
    TFileSelectionSlots sel;
    EXPECT_EQ(sel.LoadFiles(Files(40)), 32);
    EXPECT_EQ(sel.Count(), 32);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Cannot load more then 32 files"});
    EXPECT_EQ(sel.CurrentSlot, 32);
}

// The four paths are f0, foreign.txt, f1 and missing.kxr. A failure is reported and loading goes
// on, so f1 lands in slot 2, the place foreign.txt would have had. The return value counts the two
// files loaded, not the four asked for.
TEST_F(FileSelectionTest, AnUnreadableFileIsReportedAndItsSlotReused) {
    Folder.WriteFile("foreign.txt", "not a data file at all");
    auto paths = Files(2);
    paths.insert(paths.begin() + 1, Folder.Root() + "foreign.txt");
    paths.push_back(Folder.Root() + "missing.kxr");
    TFileSelectionSlots sel;
    EXPECT_EQ(sel.LoadFiles(paths), 2);
    EXPECT_EQ(sel.Count(), 2);
    // Slots count from 1 and paths from 0: paths[2] is f1, the second file that could be read.
    EXPECT_EQ(sel.Slot(2).Path, paths[2]);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Cannot load " + paths[1] + " file",
                                                 "Cannot load " + paths[3] + " file"}));
}

// The path is not rejected as a duplicate: it takes a second slot, and SameUnits, on after the
// first load, is switched off by the second.
TEST_F(FileSelectionTest, AFileListedTwiceIsLoadedAgainAndStopsTheCommonSelection) {
    auto paths = Files(1);
    TFileSelectionSlots sel;
    sel.LoadFiles(paths);
    EXPECT_TRUE(sel.SameUnits);
    sel.LoadFiles(paths);
    EXPECT_EQ(sel.Count(), 2);
    EXPECT_FALSE(sel.SameUnits);
}

// SelectSlotVar takes the variable, the slot and the axis: 0 is X, 1 is Y1 and 2 is Y2. A variable
// sits on one axis at a time here, so each new choice for kEweVar has to take it off the axis it
// was on.
TEST_F(FileSelectionTest, SelectionRulesOfTheAxes) {
    TFileSelectionSlots sel;
    sel.LoadFiles(Files(2));
    EXPECT_TRUE(sel.SelectSlotVar(kEweVar, 1, 1));
    EXPECT_TRUE(sel.SelectSlotVar(kEweVar, 1, 2)); // moves from Y1 to Y2
    EXPECT_EQ(sel.Slot(1).Y1Sel.Count(), 0);
    EXPECT_EQ(sel.Slot(1).Y2Sel.Values(), std::vector<int32_t>{kEweVar});
    EXPECT_TRUE(sel.SelectSlotVar(kEweVar, 1, 0)); // on X it leaves both Y lists
    EXPECT_EQ(sel.Slot(1).Y2Sel.Count(), 0);
    EXPECT_FALSE(sel.SelectSlotVar(36, 1, 1)); // a variable the file cannot give
    // X applies to every file whatever the common selection says; Y only to the current one without it.
    sel.SameUnits = false;
    // With slot 2 current and the common selection off, RowChecked on axis 0 still reaches slot 1,
    // while on axis 1 it stays with slot 2. Slot 1 had kEweVar on X from the steps above, and the
    // time replaces it.
    sel.CurrentSlot = 2;
    sel.RowChecked(kTimeVar, 0);
    sel.RowChecked(kEweVar, 1);
    EXPECT_EQ(sel.Slot(1).XSel.Values(), std::vector<int32_t>{kTimeVar});
    EXPECT_EQ(sel.Slot(1).Y1Sel.Count(), 0);
    EXPECT_EQ(sel.Slot(2).Y1Sel.Values(), std::vector<int32_t>{kEweVar});
}

// Undo has to bring back the file with its selections and at its old place: of paths 0, 1, 2 the
// second goes, slot 2 then holds paths[2], and after Undo that file is pushed back to slot 3.
TEST_F(FileSelectionTest, RemoveTheSecondOfThreeThenUndo) {
    TFileSelectionSlots sel;
    auto paths = Files(3);
    sel.LoadFiles(paths);
    sel.SelectSlotVar(kTimeVar, 2, 0);
    sel.SelectSlotVar(kEweVar, 2, 1);
    // A copy, taken before Remove, because slot 2 stands for another file afterwards.
    const TIntList y1 = sel.Slot(2).Y1Sel;
    EXPECT_TRUE(sel.Remove(2));
    EXPECT_EQ(sel.Count(), 2);
    EXPECT_EQ(sel.Slot(2).Path, paths[2]);
    EXPECT_EQ(sel.UndoPosition(), 2);
    EXPECT_TRUE(sel.Undo());
    EXPECT_EQ(sel.Count(), 3);
    EXPECT_EQ(sel.Slot(2).Path, paths[1]);
    EXPECT_EQ(sel.Slot(2).Y1Sel, y1);
    EXPECT_EQ(sel.Slot(3).Path, paths[2]);
    // -1 means there is nothing to undo. One removal can be undone once, so the second Undo
    // returns false.
    EXPECT_EQ(sel.UndoPosition(), -1);
    EXPECT_FALSE(sel.Undo());
}

// 32 files less one are 31, and one more load makes 32 again. Putting the removed file back would
// give 33, so Undo is refused with a message.
TEST_F(FileSelectionTest, UndoIsRefusedWithThirtyTwoFiles) {
    TFileSelectionSlots sel;
    sel.LoadFiles(Files(32));
    sel.Remove(5);
    sel.LoadFiles(Files(1));
    // Drops earlier texts so that the comparison below sees the message of Undo alone. The
    // expected text ends in a space, which counts in the comparison.
    Boxes.Clear();
    EXPECT_FALSE(sel.Undo());
    EXPECT_EQ(Texts(), std::vector<std::string>{"Can not load more than 32 files "});
}

// The rows of a file's variables: the scroll position picks the first stored variable shown; hiding
// passes over the state variables that open the list and leaves the additional ones out; control/V/mA
// shows as control/V and control/mA in a file that stores neither.
TEST_F(FileSelectionTest, VariableRowsFollowTheScrollAndTheHiddenVariables) {
    using namespace lu::datafiles;
    const std::vector<int> twenty = {4,  9,  12, 13, 14, 16, 17, 18, 24, 25,
                                     26, 40, 41, 44, 45, 46, 47, 59, 64, 69};
    // Nine stored variables: three state variables at the front, then time, Ewe, the combined
    // control and the error, and last two additional ones. Hiding and the splitting of the control
    // can both be seen on this one list.
    const std::vector<int> flagged = {kVarMode,        kVarOxRed, kVarCounterInc, kVarTime_s,  kVarEwe_V,
                                      kVarControl_VmA, kVarError, kVarIRange,     kVarAbsEwe_V};
    // The values play no part in which rows are listed, so one constant fills the files.
    auto constant = [](int, int) { return 1.0; };
    Folder.WriteFile("twenty.kxr", DataFileBytes(twenty, 3, 6, constant));
    Folder.WriteFile("flagged.kxr", DataFileBytes(flagged, 3, 6, constant));
    struct Case {
        const char* file;
        bool hide;
        // The scroll position counts from 1: with start 8 the first row is the eighth variable,
        // twenty.begin() + 7.
        int start;
        std::vector<int> rows;
        // The number of rows that could be scrolled through, not of those in view, so it stays 20
        // for both scroll positions of twenty.kxr.
        int count;
    };
    // A view holds 13 rows, so start 1 shows variables 1 to 13 of the twenty and start 8 shows 8
    // to 20. For flagged.kxr hiding takes 3 state and 2 additional variables from 9, which leaves
    // 4, and the control shown as two rows makes 5. Without hiding it is 9 plus 1, so 10.
    const Case cases[] = {
        {"twenty.kxr", true, 1, {twenty.begin(), twenty.begin() + 13}, 20},
        {"twenty.kxr", true, 8, {twenty.begin() + 7, twenty.end()}, 20},
        {"flagged.kxr", true, 1, {kVarTime_s, kVarEwe_V, kVarControl_V, kVarControl_mA, kVarError}, 5},
        {"flagged.kxr",
         false,
         1,
         {kVarMode, kVarOxRed, kVarCounterInc, kVarTime_s, kVarEwe_V, kVarControl_V, kVarControl_mA,
          kVarError, kVarIRange, kVarAbsEwe_V},
         10},
    };
    for (const Case& c : cases) {
        lu::foundation::TFileVarRec vars;
        lu::foundation::TDataFileRec file;
        ASSERT_TRUE(OpenForTrace(Folder.Root() + c.file, vars, file)) << c.file;
        EXPECT_EQ(FileVariableRows(vars, file, c.hide, c.start, 13).Ids, c.rows) << c.file << " " << c.start;
        EXPECT_EQ(FileVariableRowCount(vars, file, c.hide), c.count) << c.file;
    }
}

// A file gives one entry, or one for each chosen frequency: 3 files give 3, and 2 files with 2
// frequencies give 4. With 17 files the product is 34, which passes the limit of 32 although the
// files themselves load without a message.
TEST_F(FileSelectionTest, EntriesAndTheirRefusals) {
    struct Case {
        const char* name;
        int files;
        std::vector<float> freqs;
        bool y2Only;
        bool ok;
        // Stays empty where the selection is accepted, and then no box at all may have been shown.
        std::string message;
        size_t entries;
    } cases[] = {
        {"plain", 3, {}, false, true, "", 3},
        {"frequencies", 2, {1000.0f, 10.0f}, false, true, "", 4},
        {"too many", 17, {1000.0f, 10.0f}, false, false, "Cannot load more than 32 files !", 0},
        {"Y only on Y2", 2, {}, true, false, "Unit Y must be set", 0},
    };
    for (const Case& c : cases) {
        Boxes.Clear();
        TFileSelectionSlots sel;
        sel.LoadFiles(Files(c.files));
        for (int s = 1; s <= sel.Count(); ++s) {
            sel.SelectSlotVar(kTimeVar, s, 0);
            // With y2Only the file has an X and a Y2 variable but nothing on Y1, which is refused:
            // Y2 cannot be used alone.
            sel.SelectSlotVar(kEweVar, s, c.y2Only ? 2 : 1);
            sel.Slot(s).FreqSel = c.freqs;
        }
        TFileSelection entries;
        EXPECT_EQ(sel.BuildSelectionEntries(entries), c.ok) << c.name;
        if (c.ok) {
            // The entries are counted by their Selected flag, not by the size of the container,
            // which can also hold entries that are not selected.
            size_t used = 0;
            for (const auto& e : entries)
                used += e.Selected ? 1 : 0;
            EXPECT_EQ(used, c.entries) << c.name;
            EXPECT_TRUE(Texts().empty()) << c.name;
        } else {
            EXPECT_EQ(Texts(), std::vector<std::string>{c.message}) << c.name;
        }
    }
}

// X can hold two variables when both are real impedance parts. Each is then paired with its own
// imaginary part, wherever that lies on Y1 or Y2, instead of being crossed with all the Y
// variables.
TEST_F(FileSelectionTest, SeveralRealImpedancePartsOnXEachTakeTheirImaginaryPart) {
    using namespace lu::datafiles;
    const std::string path = Folder.Root() + "ce.kxr";
    ReplaceFile(path, DataFileBytes({kVarReZ_Ohm, kVarMinusImZ_Ohm, kVarReZce_Ohm, kVarMinusImZce_Ohm, 4}, 5,
                                    6, [](int v, int i) { return v + i; }));
    const auto name = [&](TFileSelectionSlots& sel) { return sel.Slot(1).DisplayName(); };
    // In the first case the two pairs lie on different Y axes and need no question. In the second
    // Re(Zce) has no partner and is left out after OK. In the third -Im(Z) is on both Y axes:
    // after two warnings it stays on Y1, and its Y2 use yields no entry.
    struct Case {
        const char* what;
        std::vector<int> y1, y2;
        std::vector<std::pair<int, int>> entries; // (X, Y), Y2 entries negative
        std::vector<std::string> warnings;        // each answered OK
    } cases[] = {
        {"both pairs",
         {kVarMinusImZ_Ohm},
         {kVarMinusImZce_Ohm},
         {{kVarReZ_Ohm, kVarMinusImZ_Ohm}, {kVarReZce_Ohm, -kVarMinusImZce_Ohm}},
         {}},
        {"one pair",
         {kVarMinusImZ_Ohm},
         {},
         {{kVarReZ_Ohm, kVarMinusImZ_Ohm}},
         {"-Im(Zce)/Ohm should be selected on an Y axis while Re(Zce)/Ohm is selected on X axis  for file "}},
        {"one on both axes",
         {kVarMinusImZ_Ohm, kVarMinusImZce_Ohm},
         {kVarMinusImZ_Ohm},
         {{kVarReZ_Ohm, kVarMinusImZ_Ohm}, {kVarReZce_Ohm, kVarMinusImZce_Ohm}},
         {"Cannot select -Im(Z)/Ohm on both Y1 and Y2 axis for file ",
          "-Im(Z)/Ohm cannot be seleced on Y2 axis for file "}},
    };
    for (const Case& c : cases) {
        Boxes.Clear();
        TFileSelectionSlots sel;
        ASSERT_EQ(sel.LoadFiles({path}), 1);
        // Both real parts stay on X; a time on X replaces them.
        sel.SelectSlotVar(kVarReZ_Ohm, 1, 0);
        sel.SelectSlotVar(4, 1, 0);
        // The time pushed Re(Z) off X. Below, Re(Z) replaces the time in turn, and Re(Zce) then
        // joins it instead of replacing it.
        EXPECT_EQ(sel.Slot(1).XSel.Values(), std::vector<int32_t>{4});
        sel.SelectSlotVar(kVarReZ_Ohm, 1, 0);
        sel.SelectSlotVar(kVarReZce_Ohm, 1, 0);
        ASSERT_EQ(sel.Slot(1).XSel.Values(), (std::vector<int32_t>{kVarReZ_Ohm, kVarReZce_Ohm}));
        for (int y : c.y1)
            sel.SelectSlotVar(y, 1, 1);
        // Written straight into the list, because SelectSlotVar would move a variable from Y1 to
        // Y2, and the third case needs -Im(Z) on both.
        for (int y : c.y2)
            sel.Slot(1).Y2Sel.AddUnique(y);
        TFileSelection entries;
        // Two answers cover the longest case, which shows two warnings; the others use one or
        // none.
        Boxes.Answer({lu::platform::IDOK, lu::platform::IDOK});
        EXPECT_TRUE(sel.BuildSelectionEntries(entries)) << c.what;
        std::vector<std::pair<int, int>> made;
        for (const auto& e : entries)
            if (e.Selected) made.emplace_back(e.XVar, e.Y2Axis ? -e.YVar : e.YVar);
        EXPECT_EQ(made, c.entries) << c.what;
        std::vector<std::string> expected;
        // Each warning ends with the file's display name and " !", so the expected text is put
        // together from the slot itself.
        for (const std::string& w : c.warnings)
            expected.push_back(w + name(sel) + " !");
        EXPECT_EQ(Texts(), expected) << c.what;
        // Cancel on the first warning refuses the selection.
        if (!c.warnings.empty()) {
            Boxes.Clear();
            Boxes.Answer({lu::platform::IDCANCEL});
            EXPECT_FALSE(sel.BuildSelectionEntries(entries)) << c.what;
        }
    }
}

// File 1 has a full selection and file 2 none. OK keeps the build going with file 2 left
// unselected, and Cancel makes the whole build fail, file 1 included.
TEST_F(FileSelectionTest, AFileWithoutXIsLeftOutOrRefusesOnCancel) {
    TFileSelectionSlots sel;
    sel.LoadFiles(Files(2));
    sel.SelectSlotVar(kTimeVar, 1, 0);
    sel.SelectSlotVar(kEweVar, 1, 1);
    const std::string warning = "There is no X selection for file " + sel.Slot(2).DisplayName() +
                                " !\r\n File will not be displayed !";
    TFileSelection entries;
    Boxes.Answer({lu::platform::IDOK});
    EXPECT_TRUE(sel.BuildSelectionEntries(entries));
    EXPECT_TRUE(entries[0].Selected);
    // Entries count from 0, so slot 2 is entries[1]. It is still there, but not selected.
    EXPECT_FALSE(entries[1].Selected);
    Boxes.Answer({lu::platform::IDCANCEL});
    EXPECT_FALSE(sel.BuildSelectionEntries(entries));
    // The boxes are not cleared between the two builds, so the same warning is expected twice: the
    // first answer changed nothing in the slots.
    EXPECT_EQ(Texts(), (std::vector<std::string>{warning, warning}));
}

TEST_F(FileSelectionTest, AFileWithoutYIsLeftOutOrRefusesOnCancel) {
    TFileSelectionSlots sel;
    sel.LoadFiles(Files(2));
    sel.SelectSlotVar(kTimeVar, 1, 0);
    sel.SelectSlotVar(kEweVar, 1, 1);
    // File 2 gets an X here, which takes it past the question about X and on to the one about Y.
    sel.SelectSlotVar(kTimeVar, 2, 0);
    const std::string warning = "There is no Y selection for file " + sel.Slot(2).DisplayName() +
                                " !\r\n File will not be displayed !";
    TFileSelection entries;
    Boxes.Answer({lu::platform::IDOK});
    EXPECT_TRUE(sel.BuildSelectionEntries(entries));
    EXPECT_TRUE(entries[0].Selected);
    EXPECT_FALSE(entries[1].Selected);
    Boxes.Answer({lu::platform::IDCANCEL});
    EXPECT_FALSE(sel.BuildSelectionEntries(entries));
    EXPECT_EQ(Texts(), (std::vector<std::string>{warning, warning}));
}

// The name is worked out from the slot's lists alone, so a bare TFileSlot without a file is
// enough. Ids 211 and 213 together on Y1 against time give the stack name. An empty Y1 gives
// "Custom", and so does the second argument when true, even for a pair that has a name.
TEST_F(FileSelectionTest, StackElementPotentialsAgainstTimeAreRecognised) {
    TFileSlot slot;
    slot.XSel.Append(kTimeVar);
    slot.Y1Sel.Append(211);
    slot.Y1Sel.Append(213);
    EXPECT_EQ(MatchingRepresentationName(slot, false, 0, 0, 0, 0), "E stack slave vs. t");
    slot.Y1Sel.Clear();
    slot.Y1Sel.Append(kEweVar);
    EXPECT_EQ(MatchingRepresentationName(slot, false, 0, 0, 0, 0), "Ewe vs. t");
    EXPECT_EQ(MatchingRepresentationName(slot, true, 0, 0, 0, 0), "Custom");
    slot.Y1Sel.Clear();
    EXPECT_EQ(MatchingRepresentationName(slot, false, 0, 0, 0, 0), "Custom");
}

// A frequency is kept if it occurs in every list: 1000 and 100 are in all three, while 10, 0 and 1
// are each missing somewhere. No lists at all give an empty result.
TEST(FileSelectionRules, CommonFrequenciesAndChannelCaptions) {
    EXPECT_EQ(CommonFrequencies({{1000, 100, 10, 0}, {100, 1000, 1}, {1000, 100}}),
              (std::vector<float>{1000, 100}));
    EXPECT_TRUE(CommonFrequencies({{1000}, {10}}).empty());
    EXPECT_TRUE(CommonFrequencies({}).empty());
    EXPECT_EQ(CommonFrequencies({{100, 100, -5, 1000, 100, -5}, {1000, -5, 100, 5}}),
              (std::vector<float>{100, -5, 1000})); // each once, in the first file's order

    // The index is the channel number less one, so entries 1, 2 and 4 are channels 2, 3 and 5.
    // They share group 7, and asking for any of them gives the same caption. Group 0 means no
    // group: channel 4 is named alone although other channels also hold 0.
    std::vector<uint8_t> groups(16, 0);
    groups[1] = groups[2] = groups[4] = 7;
    EXPECT_EQ(ChannelCaptionText(2, groups), "Channels 2, 3 and 5 - Graph");
    EXPECT_EQ(ChannelCaptionText(5, groups), "Channels 2, 3 and 5 - Graph");
    EXPECT_EQ(ChannelCaptionText(4, groups), "Channel 4 - Graph");
    groups[8] = groups[9] = 2;
    EXPECT_EQ(ChannelCaptionText(9, groups), "Channels 9 and 10 - Graph");
    // Channels run from 1 to 16 here; 0 and 17 fall outside and give an empty caption.
    EXPECT_EQ(ChannelCaptionText(0, groups), "");
    EXPECT_EQ(ChannelCaptionText(17, groups), "");
}

TEST_F(FileSelectionTest, OkWithoutAGraphOpensANewWindowWithTheTraces) {
    TLegendWin& legend = GraphWinManager().Legend();
    // Without a graph to add to, OK has to make a window of its own.
    legend.InitForGraph(nullptr);
    // ChosenFiles is filled by hand in place of a file dialog, and AddDialogFiles then loads what
    // it holds.
    legend.ChosenFiles = Files(2);
    legend.AddDialogFiles();
    ASSERT_EQ(legend.Model.Count(), 2);
    // The rows show the current file's variables; checking boxes selects them.
    int timeRow = -1, eweRow = -1;
    // The rows are searched by variable id, so the test does not depend on the order in which the
    // file's variables are listed.
    for (int r = 0; r < kVariableRows; ++r) {
        if (legend.RowVars[static_cast<size_t>(r)] == kTimeVar) timeRow = r;
        if (legend.RowVars[static_cast<size_t>(r)] == kEweVar) eweRow = r;
    }
    ASSERT_GE(timeRow, 0);
    ASSERT_GE(eweRow, 0);
    // Row indices count from 0 but the check boxes are named from 1, hence the + 1.
    legend.findChild<QCheckBox*>(QString("cX%1").arg(timeRow + 1))->setChecked(true);
    legend.findChild<QCheckBox*>(QString("cY1_%1").arg(eweRow + 1))->setChecked(true);
    EXPECT_EQ(legend.Model.Slot(1).XSel.Values(), std::vector<int32_t>{kTimeVar});
    EXPECT_EQ(legend.Model.Slot(1).Y1Sel.Values(), std::vector<int32_t>{kEweVar});
    legend.bOKClick();
    EXPECT_EQ(legend.result(), QDialog::Accepted);
    ASSERT_EQ(GraphWinManager().Count(), 1);
    TTeeGraph* g = GraphWinManager().GetWin(0)->GetGraph(1);
    ASSERT_TRUE(g);
    // The boxes were checked once, with one file current, yet both files give a trace: the choice
    // was applied to both.
    EXPECT_EQ(g->TraceCount(), 2);
    // OK hands the files over and leaves the selector empty.
    EXPECT_EQ(legend.Model.Count(), 0);
}

TEST_F(FileSelectionTest, OkWithNothingSelectedStaysOpen) {
    TLegendWin& legend = GraphWinManager().Legend();
    legend.InitForGraph(nullptr);
    // Gives the result a known value first, so that finding it unchanged proves that OK did not
    // accept the dialog.
    legend.setResult(QDialog::Rejected);
    legend.bOKClick();
    EXPECT_EQ(Texts(), std::vector<std::string>{"No file selected"});
    EXPECT_EQ(legend.result(), QDialog::Rejected);
    EXPECT_EQ(GraphWinManager().Count(), 0);
}

} // namespace

#include <QComboBox>

namespace {

// The box offers a representation according to the variables of the files loaded: findText returns
// -1 for |Z|, which these files lack. Picking one by name fills X and Y1 in both slots without a
// message.
TEST_F(FileSelectionTest, PickingARepresentationSelectsItsAxesInEveryFileThatHasThem) {
    TLegendWin& legend = GraphWinManager().Legend();
    legend.InitForGraph(nullptr);
    legend.ChosenFiles = Files(2);
    legend.AddDialogFiles();
    ASSERT_NE(legend.cbGraph->findText("Ewe vs. t"), -1);
    EXPECT_EQ(legend.cbGraph->findText("|Z| vs. t"), -1); // the file has no impedance
    legend.cbGraphClick("Ewe vs. t");
    for (int s = 1; s <= 2; ++s) {
        EXPECT_EQ(legend.Model.Slot(s).XSel.Values(), std::vector<int32_t>{kTimeVar});
        EXPECT_EQ(legend.Model.Slot(s).Y1Sel.Values(), std::vector<int32_t>{kEweVar});
    }
    EXPECT_EQ(legend.cbGraph->currentText(), "Ewe vs. t");
    EXPECT_TRUE(Texts().empty());

    TFileSelectionSlots sel;
    sel.LoadFiles(Files(1));
    // Variable 36 is not in the file, so the pair is refused, and the message takes both names
    // from the catalogue by their ids.
    EXPECT_FALSE(sel.SelectVarPair(kTimeVar, 36, true, true, true, true));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Current file must have " +
                                                lu::datafiles::VarCatalogue().VAR_NAME[kTimeVar] + " and " +
                                                lu::datafiles::VarCatalogue().VAR_NAME[36] + " units !"});
}

TEST_F(FileSelectionTest, CompanionFilesPreselectTheirVariables) {
    const std::string path = WriteTimeEweFile(Folder, "styled.kxr", 5);
    {
        // The window lives in a block of its own, so it is closed before the selector loads the
        // same file. What the selector then finds must come from what SaveGraphStyles stored
        // beside the data.
        TTeeGraphWin window;
        TTeeGraph* g = window.AddGraph();
        lu::foundation::TFileVarRec vars;
        lu::foundation::TDataFileRec file;
        ASSERT_TRUE(OpenForTrace(path, vars, file));
        TTraceParams p;
        p.XVar = kTimeVar;
        p.YVar = kEweVar;
        ASSERT_TRUE(g->AddTrace(vars, file, p, true, false));
        ASSERT_TRUE(window.SaveGraphStyles());
    }
    TLegendWin& legend = GraphWinManager().Legend();
    legend.InitForGraph(nullptr);
    legend.ChosenFiles = {path};
    legend.AddDialogFiles();
    // No box was checked here: X and Y1 come from the trace saved above.
    EXPECT_EQ(legend.Model.Slot(1).XSel.Values(), std::vector<int32_t>{kTimeVar});
    EXPECT_EQ(legend.Model.Slot(1).Y1Sel.Values(), std::vector<int32_t>{kEweVar});
}

} // namespace

namespace {

// A cyclic voltammetry file records the mean current <I> (id 11), not I (id 8).
TEST_F(FileSelectionTest, ACvFileOffersItsMeanCurrentForTheCurrentAndShowsItsNameAsText) {
    const std::string path = Folder.Root() + "cv.kxr";
    // The file holds time, Ewe and 11 but not 8. Wherever 8 is asked for below, 11 has to be taken
    // in its place, and without a message.
    ReplaceFile(path, DataFileBytes({kTimeVar, kEweVar, 11}, 5, 6, [](int, int i) { return i * 0.5; }));
    TLegendWin& legend = GraphWinManager().Legend();
    legend.InitForGraph(nullptr);
    legend.ChosenFiles = {path};
    legend.AddDialogFiles();
    ASSERT_NE(legend.cbGraph->findText("I vs. Ewe"), -1);
    legend.cbGraphClick("I vs. Ewe");
    EXPECT_TRUE(Texts().empty()); // not "Current file must have Ewe/V and I/mA units !"
    EXPECT_EQ(legend.Model.Slot(1).XSel.Values(), std::vector<int32_t>{kEweVar});
    EXPECT_EQ(legend.Model.Slot(1).Y1Sel.Values(), std::vector<int32_t>{11});
    EXPECT_EQ(legend.cbGraph->currentText(), "I vs. Ewe");

    // The rows show "<I>/mA" as it is written, not as markup.
    bool shown = false;
    // Left to itself a QLabel guesses the format and may take "<I>" for a tag, which would hide
    // the letter's brackets, so the label must be set to plain text.
    for (QLabel* label : legend.findChildren<QLabel*>())
        if (label->text() == "<I>/mA") {
            shown = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    // Without this check the loop would also pass if no label carried the name.
    EXPECT_TRUE(shown);

    TFileSelectionSlots sel;
    sel.LoadFiles({path});
    EXPECT_TRUE(sel.SelectVarPair(kTimeVar, 8, true, true, true, true));
    EXPECT_EQ(sel.Slot(1).Y1Sel.Values(), std::vector<int32_t>{11});
    // The replacement holds for a single axis choice too: 8 is asked for on Y2, and 11 moves there
    // from Y1.
    EXPECT_TRUE(sel.SelectSlotVar(8, 1, 2));
    EXPECT_EQ(sel.Slot(1).Y2Sel.Values(), std::vector<int32_t>{11});
    EXPECT_TRUE(Texts().empty());
}

} // namespace

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "graphs/windows/ui/UsersRepresentationWin.h"

namespace {

// "&Edit" opens the representations editor on the box's name; a user representation made there is
// offered by the box and picked.
TEST_F(FileSelectionTest, EditMakesAUserRepresentationThatTheBoxPicks) {
    TLegendWin& legend = GraphWinManager().Legend();
    legend.InitForGraph(nullptr);
    legend.ChosenFiles = Files(1);
    legend.AddDialogFiles();
    legend.cbGraphClick("Ewe vs. t");
    ASSERT_EQ(legend.cbGraph->currentText(), "Ewe vs. t");
    std::string opened;
    // The click further down does not return while the modal editor is open, so the steps inside
    // it are queued beforehand and run from the editor's own event loop.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TUsersRepresentationWin*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        // Noted here and compared after the click has returned, when the editor is closed.
        opened = w->tName->text().toStdString();
        w->bAdd->click(); // a copy of Ewe vs. t, time against Ewe
        w->tName->setText("Mine");
        w->bOK->click();
    });
    legend.bEditUserSelection->click();
    EXPECT_EQ(opened, "Ewe vs. t");
    EXPECT_NE(legend.cbGraph->findText("Ewe vs. t"), -1) << "refilled";
    // The name typed in the editor, not the one picked before, is now current. As a copy of Ewe
    // vs. t it selects the same Y variable.
    EXPECT_EQ(legend.cbGraph->currentText(), "Mine");
    EXPECT_EQ(legend.Model.Slot(1).Y1Sel.Values(), std::vector<int32_t>{kEweVar});
    // Sets the representations up anew after the checks, since one was added here.
    InitialiseGraphRepresentations();
}

} // namespace

namespace {

// The four check boxes come back as the user last left them: "keep previous axes process" and "keep
// previous zoom" from the window's creation, kept at each close; the common selection and the hidden
// variables at each showing, kept by OK.
TEST_F(FileSelectionTest, TheCheckBoxesKeepTheUsersLastChoice) {
    // A copy by value, whereas settings below is a reference to the live object that the window
    // reads and writes.
    const lu::foundation::TUserSettings saved = lu::foundation::UserSettings();
    auto& settings = lu::foundation::UserSettings();
    settings.SelectorKeepAxesProc = false;
    settings.SelectorKeepZoom = true;
    settings.SameFileUnits = false;
    settings.HideStateByte = false;
    {
        // Built after the settings are filled, because two of the boxes take their state at
        // creation. It is a window of its own, not the manager's.
        TLegendWin legend;
        EXPECT_FALSE(legend.ckbKeepPrevProc->isChecked());
        EXPECT_TRUE(legend.ckbKeepPrevZoom->isChecked());
        legend.show();
        EXPECT_FALSE(legend.cSameUnits->isChecked());
        EXPECT_FALSE(legend.cHideStateByte->isChecked());
        // Both boxes are turned to the opposite of what the settings hold, so the values read
        // after hide() can only have come from the window.
        legend.ckbKeepPrevZoom->setChecked(false);
        legend.ckbKeepPrevProc->setChecked(true);
        legend.hide();
        EXPECT_TRUE(settings.SelectorKeepAxesProc);
        EXPECT_FALSE(settings.SelectorKeepZoom);

        // OK keeps the other two.
        const std::string file = WriteTimeEweFile(Folder, "ok.kxr", 5);
        legend.InitForGraph(nullptr);
        legend.ChosenFiles = {file};
        legend.AddDialogFiles();
        legend.show();
        // OK needs a valid selection to go through; without one it would stay open and keep
        // nothing.
        ASSERT_TRUE(legend.Model.SelectVarPair(kTimeVar, kEweVar, true, true, false, true));
        // Set after show(), which loads these two boxes from the settings and would undo an
        // earlier change.
        legend.cSameUnits->setChecked(true);
        legend.cHideStateByte->setChecked(true);
        legend.bOK->click();
        EXPECT_TRUE(settings.SameFileUnits);
        EXPECT_TRUE(settings.HideStateByte);
    }
    // Runs after the block has destroyed the window, so nothing the window stores on closing can
    // overwrite the restored settings.
    lu::foundation::UserSettings() = saved;
}

} // namespace
