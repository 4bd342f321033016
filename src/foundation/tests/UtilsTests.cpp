/*
 * Checks the general helpers, from colour arithmetic, impedance values, text codes and clamping to
 * channel search, the trash and Qt widgets. Pure functions are run against tables of values, while
 * those that depend on channel tables or the environment get a fixture that resets them. Channel
 * tables are written under ChannelTablesLock and searched once it is released. The combo helpers
 * are tried both on the plain TComboItems list and on a real QComboBox, where texts also change
 * between the 8-bit form and Unicode. Tests that set a process-wide flag or callback set it back
 * before they end.
 */
#include "foundation/CodeConverters.h"
#include "foundation/Services.h"
#include "foundation/GlobalTables.h"
#include "foundation/LimitVocabulary.h"
#include "foundation/LuFolders.h"
#include "foundation/LuUnitTexts.h"
#include "foundation/LuUnits.h"
#include "foundation/LuUtils.h"
#include "foundation/ui/LuUtilsUi.h"
#include "platform/Trash.h"

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"

#include <memory>
#include <string>
#include <vector>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>

using namespace lu::foundation;

namespace {

TEST(Utils, ShiftColor) {
    // A colour holds blue in the high byte and red in the low one. Each byte is shifted on its own
    // and clamped to 0..255: 0x102030 with -40 gives 16 - 40 and 32 - 40, both clamped to 0, and
    // 48 - 40 = 8, so 0x000008.
    struct Case {
        uint32_t Color;
        int8_t Delta;
        // When set, a byte at 0 is not raised and a byte at 255 is not lowered, so pure colours
        // stay pure.
        bool KeepEdges;
        uint32_t Result;
    };
    const Case cases[] = {
        {0x000000, -20, false, 0x282828}, // black is brightened by twice the amount
        {0x000000, -20, true, 0x000000},  // ... unless its edges are kept
        {0x000000, 20, true, 0x000000},   {0x000000, 20, false, 0x141414},
        {0xFF0010, 20, true, 0xFF0024},  // green at 0 is not raised
        {0xFF0010, -20, true, 0xFF0000}, // blue at 255 is not lowered, red clamps at 0
        {0xFF0010, -20, false, 0xEB0000}, {0x102030, -40, false, 0x000008},
        {0xF0CAA6, 20, false, 0xFFDEBA},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShiftColor(c.Color, c.Delta, c.KeepEdges), c.Result)
            << std::hex << c.Color << " " << int(c.Delta);
}

TEST(Utils, AttenuateColor) {
    EXPECT_EQ(AttenuateColor(0x000000, 0xFFFFFF, 0.5f), 0x808080u); // 127.5 rounds to even 128
    EXPECT_EQ(AttenuateColor(0x102030, 0xFFFFFF, 0.0f), 0x102030u);
    // Factors above 0.9 count as 0.9, so the first colour never vanishes completely.
    EXPECT_EQ(AttenuateColor(0x000000, 0x0000FF, 1.5f), AttenuateColor(0x000000, 0x0000FF, 0.9f));
    // NaN fails every comparison, so a plain test against the upper limit would let it through. It
    // has to end up as 0.9 too.
    EXPECT_EQ(AttenuateColor(0x000000, 0x0000FF, std::nanf("")), 0x0000E5u); // 255 * 0.9f = 229.49999
    EXPECT_EQ(AttenuateColor(0x000000, 0x000001, 0.5f), 0x000000u);          // 0.5 rounds to even 0
}

TEST(Utils, ImpedanceFromAmplitudes) {
    ImpedanceValues v;
    v.EAmplitude = 1;
    v.IAmplitude = 0.001f;
    // Phase goes in as radians and comes back in the same field as degrees, so the call must not
    // be repeated on its own result. Here the modulus is 1 / 0.001 = 1000, and a quarter turn
    // leaves 0 for the real part and -1000 for the imaginary one.
    v.Phase = float(std::numbers::pi / 2);
    ASSERT_TRUE(CalcImpedanceFromAmplitudes(v));
    EXPECT_NEAR(v.ZModulus, 1000, 1e-3);
    EXPECT_NEAR(v.ZRe, 0, 1e-3);
    EXPECT_NEAR(v.ZIm, -1000, 1e-3);
    EXPECT_NEAR(v.Phase, 90, 1e-4);
    EXPECT_NEAR(v.YModulus, 0.001, 1e-9);
    EXPECT_NEAR(v.YPhase, -90, 1e-4);
    EXPECT_NEAR(v.YIm, -0.001, 1e-9);

    // Without a current there is no quotient. The call must then leave the fields as they were,
    // with Phase still in radians.
    ImpedanceValues none;
    none.EAmplitude = 1;
    none.Phase = 0.5f;
    none.ZRe = 7;
    EXPECT_FALSE(CalcImpedanceFromAmplitudes(none));
    EXPECT_EQ(none.ZRe, 7) << "nothing changed";
    EXPECT_EQ(none.Phase, 0.5f);

    // 3e38 / 1e-30 is 3e68, far beyond the largest float of about 3.4e38, so the call reports
    // failure.
    ImpedanceValues overflow;
    overflow.EAmplitude = 3e38f;
    overflow.IAmplitude = 1e-30f;
    EXPECT_FALSE(CalcImpedanceFromAmplitudes(overflow));
}

TEST(Utils, Vocabularies) {
    // Several texts may share a code, such as the two spellings of 0 and the two voltage ranges of
    // 3. Letter case is ignored but blanks are not trimmed, so "standard " is unknown and gives
    // 255.
    const std::pair<const char*, uint8_t> modes[] = {
        {"STANDART", 0},       {"Standard", 0},         {"ce to GROUND", 1},
        {"+/-48V control", 2}, {"-3V;+14V control", 3}, {"-5V;+15V CONTROL", 3},
        {"WE to ground", 4},   {"standard ", 255},      {"", 255}};
    for (const auto& [text, code] : modes)
        EXPECT_EQ(TextToConnectionMode(text), code) << text;
    for (uint8_t m = 0; m <= 4; ++m)
        EXPECT_EQ(TextToConnectionMode(ConnectionModeToText(m)), m);
    EXPECT_EQ(ConnectionModeToText(9), "unknown");

    bool valid = false;
    std::string text;
    EdgeToText(2, valid, text);
    EXPECT_TRUE(valid);
    EXPECT_EQ(text, "Falling");
    // An unknown code still gives a usable text, "Both", and only valid shows that it is a
    // default.
    EdgeToText(7, valid, text);
    EXPECT_FALSE(valid);
    EXPECT_EQ(text, "Both");
    // Edge texts are read in any letter case.
    const std::pair<const char*, uint8_t> edges[] = {
        {"Rising", 1}, {"rising", 1}, {"FALLING", 2}, {"both", 0}};
    for (const auto& [edge, code] : edges) {
        // Reset in each round, so that a true left by the previous text cannot pass for this one.
        valid = false;
        EXPECT_EQ(TextToEdge(edge, valid), code) << edge;
        EXPECT_TRUE(valid) << edge;
    }
    // 0 is also the code of "both", so a caller has to look at valid.
    EXPECT_EQ(TextToEdge("rise", valid), 0);
    EXPECT_FALSE(valid);

    SeparatorToText('\t', text);
    EXPECT_EQ(text, "Tab");
    SeparatorToText(';', text);
    EXPECT_EQ(text, ";");
    EXPECT_EQ(TextToSeparator("Tab"), '\t');
    // Only the exact name "Tab" stands for the tab character. Other texts give their first
    // character, here 't', and an empty text gives '\0'.
    EXPECT_EQ(TextToSeparator("tab"), 't');
    EXPECT_EQ(TextToSeparator("Space"), ' ');
    EXPECT_EQ(TextToSeparator(""), '\0');
    AnalogOutModeText(1, text);
    EXPECT_EQ(text, "I/mA");
    AnalogOutModeText(0, text);
    EXPECT_EQ(text, "E/V");
}

TEST(Utils, OrderClampDivideUndefined) {
    // The upper limit comes before the lower one here, while ClampByte below takes the lower one
    // first and changes its argument in place.
    EXPECT_EQ(ClampDouble(5, 10, 0), 5);
    EXPECT_EQ(ClampDouble(-1, 10, 0), 0);
    EXPECT_EQ(ClampInteger(12, 10, 0), 10);
    uint8_t b = 3;
    ClampByte(b, 5, 9);
    EXPECT_EQ(b, 5);
    bool failed = false;
    // A division by zero answers 0 and sets the flag. The next good division clears it, so it must
    // be read after each call.
    EXPECT_EQ(SafeDivide(failed, 1, 0), 0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(SafeDivide(failed, 1, 4), 0.25);
    EXPECT_FALSE(failed);
    float f = 0;
    SetUndefined(f);
    EXPECT_TRUE(IsUndefined(f));
    // An undefined value is itself a NaN and unequal to itself, so it has to be recognised by its
    // bits. An ordinary NaN must not match.
    EXPECT_FALSE(IsUndefined(std::nanf(""))) << "only the all-ones pattern is undefined";
    EXPECT_FALSE(IsUndefined(-1.0f));
    EXPECT_EQ(IfThenByte(false, 1, 2), 2);
}

TEST(Utils, ComboSelection) {
    TComboItems box;
    // "a" and "c" occur twice so that the checks can tell the first match from the last.
    for (const char* t : {"a", "b", "a", "c", "c"})
        box.Add(t);
    box.SetItemIndex(1);
    // The last argument decides what a missing text does: false keeps the selection, true clears
    // it.
    EXPECT_FALSE(SelectComboText(&box, "z", false));
    EXPECT_EQ(box.ItemIndex(), 1);
    EXPECT_FALSE(SelectComboText(&box, "z", true));
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_TRUE(SelectComboText(&box, "a", false));
    EXPECT_EQ(box.ItemIndex(), 0);
    // The cast picks the overload, since a bare nullptr would fit the QComboBox pointer as well.
    EXPECT_FALSE(SelectComboText(static_cast<IComboItems*>(nullptr), "a", true));

    SelectComboTextOr(&box, "z", "c");
    EXPECT_EQ(box.ItemIndex(), 4) << "the last item equal to the second text";
    // The first text wins wherever it is found; the second one only counts when the first is
    // missing.
    SelectComboTextOr(&box, "b", "c");
    EXPECT_EQ(box.ItemIndex(), 1);
    SelectComboTextOr(&box, "y", "z");
    EXPECT_EQ(box.ItemIndex(), -1);

    // The third argument replaces an index outside the box. If that is outside too, the first item
    // is taken, and an empty box stays at -1.
    SetComboIndex(&box, 9, 3);
    EXPECT_EQ(box.ItemIndex(), 3);
    SetComboIndex(&box, 9, 9);
    EXPECT_EQ(box.ItemIndex(), 0);
    TComboItems empty;
    SetComboIndex(&empty, 0, 0);
    EXPECT_EQ(empty.ItemIndex(), -1);

    FillFFTWindows(&box, 2);
    EXPECT_EQ(box.Items, FFTWindowNames());
    EXPECT_EQ(box.Item(box.ItemIndex()), "Hann");
    FillFilterNames(&box);
    EXPECT_EQ(box.Items.back(), "Band pass");
    EXPECT_EQ(IndexOfText(FilterNames(), "Low pass"), 2);
    // These names are matched with their letter case, unlike the connection modes and edges above.
    EXPECT_EQ(IndexOfText(FilterNames(), "low pass"), -1);
}

TEST(Utils, ParamBuffersDiffer) {
    lu::datafiles::TParamBlock a, b;
    EXPECT_FALSE(ParamBuffersDiffer(a, b));
    a.NbSweep = b.NbSweep = 2;
    a.BufSize = b.BufSize = 4;
    a.pBuf = {1, 2, 3, 4, 9};
    b.pBuf = {1, 2, 3, 4, 7}; // bytes past the declared length do not count
    EXPECT_FALSE(ParamBuffersDiffer(a, b));
    b.pBuf[3] = 0;
    EXPECT_TRUE(ParamBuffersDiffer(a, b));
    // A block that declares 4 bytes but holds none differs from one that has them.
    b.pBuf.clear();
    EXPECT_TRUE(ParamBuffersDiffer(a, b));
    b = a;
    b.BufSize = 40; // longer than the data: compared whole, never read past
    a.BufSize = 40;
    EXPECT_FALSE(ParamBuffersDiffer(a, b));
    // Header fields count as well, even when the data is equal.
    b.Reserved[0] = 1;
    EXPECT_TRUE(ParamBuffersDiffer(a, b));
}

class ChannelSearchTest : public ::testing::Test {
protected:
    // The tables are process-wide, so they are rebuilt before and after each test.
    void SetUp() override { InitialiseGlobalTables(); }
    void TearDown() override { InitialiseGlobalTables(); }
    // Channels and entries count from 1. The declared number of entries is independent of the
    // files given, which lets a test place a name beyond the count. The lock is released on
    // return, before any search starts.
    void Record(int channel, int entries, std::initializer_list<std::pair<int, const char*>> files) {
        std::lock_guard lock(ChannelTablesLock());
        DeviceTable(channel).Active = 1;
        DeviceTable(channel).EntryCount = static_cast<uint8_t>(entries);
        for (const auto& [entry, name] : files)
            ChannelFileTable(channel, entry).FileData.FileName = name;
    }
};

TEST_F(ChannelSearchTest, FindsTheChannelThatRecordsAFile) {
    Record(2, 3, {{1, "/d/a.kxr"}, {3, "/d/c.kxr"}});
    Record(5, 2, {{2, "/d/E.KXR"}});
    int channel = -1, entry = -1;
    // File names match in any letter case, here "C.kxr" against "c.kxr".
    EXPECT_TRUE(FindChannelOfFile("/d/C.kxr", 255, channel, entry));
    EXPECT_EQ(channel, 2);
    EXPECT_EQ(entry, 3);
    EXPECT_TRUE(FindChannelOfFile("/d/e.kxr", 255, channel, entry));
    EXPECT_EQ(channel, 5);
    EXPECT_EQ(entry, 2);

    Record(7, 1, {{1, "/d/x.kxr"}});
    // The count stays at 1, so the name in entry 2 is in the table but must not be found.
    Record(7, 1, {{2, "/d/beyond.kxr"}}); // beyond the entry count
    EXPECT_FALSE(FindChannelOfFile("/d/beyond.kxr", 255, channel, entry));
    {
        std::lock_guard lock(ChannelTablesLock());
        // The flags count from 0, so 6 is channel 7.
        DeviceFlags().ChannelPresent[6] = false;
    }
    EXPECT_FALSE(FindChannelOfFile("/d/x.kxr", 255, channel, entry)) << "absent channels are skipped";
    // A failed search writes 0 to both outputs, so an earlier hit cannot be taken for the answer.
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(entry, 0);
}

TEST_F(ChannelSearchTest, GroupedChannelsMatchTheirNumberedNames) {
    Record(4, 1, {{1, "/d/~grp.kxr"}});
    int channel = 0, entry = 0;
    EXPECT_FALSE(FindChannelOfFile("/d/grp_04.kxr", 255, channel, entry));
    {
        std::lock_guard lock(ChannelTablesLock());
        // Once the channel is in a group, the recorded name "~grp.kxr" also answers to
        // "grp_04.kxr": the tilde goes and the channel number follows in two digits. Without these
        // two fields the same search failed above.
        DeviceTable(4).GroupNumber = 1;
        DeviceTable(4).GroupRole = 2;
    }
    EXPECT_TRUE(FindChannelOfFile("/d/GRP_04.kxr", 255, channel, entry));
    EXPECT_EQ(channel, 4);
}

// Trash ---------------------------------------------------------------------------------------------------

class TrashTest : public ::testing::Test {
protected:
    // HOME points into the temporary folder so that no test file reaches the real trash.
    // XDG_DATA_HOME would take precedence over HOME and has to go. The old values are copied into
    // strings, because a pointer from getenv may not survive setenv.
    void SetUp() override {
        if (const char* h = std::getenv("HOME")) OldHome = h;
        if (const char* x = std::getenv("XDG_DATA_HOME")) OldData = x;
        ::setenv("HOME", (Tmp.Root() + "home").c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        ::setenv("HOME", OldHome.c_str(), 1);
        // The variable is only put back if it had a value, so that an unset one stays unset.
        if (!OldData.empty()) ::setenv("XDG_DATA_HOME", OldData.c_str(), 1);
    }
    lu::test::TTempProgramFolder Tmp;
    lu::test::TScriptedMessageBoxes Boxes;
    std::string OldHome, OldData;
};

TEST_F(TrashTest, RecycledFileGoesToTheTrashWithItsOrigin) {
    Tmp.WriteFile("Documents/run 1.kxr", "data");
    const std::string path = Tmp.DocumentsFolder() + "run 1.kxr";
    EXPECT_EQ(lu::platform::TrashFolder(), Tmp.Root() + "home/.local/share/Trash/");
    ASSERT_TRUE(RecycleFile(path, false));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Tmp.ReadFile("home/.local/share/Trash/files/run 1.kxr"), "data");
    // Each file in the trash has a partner under info that keeps its original path, with special
    // characters percent-encoded: the blank in "run 1.kxr" becomes %20.
    const std::string info = Tmp.ReadFile("home/.local/share/Trash/info/run 1.kxr.trashinfo");
    EXPECT_NE(info.find("[Trash Info]\nPath="), std::string::npos);
    EXPECT_NE(info.find("run%201.kxr"), std::string::npos);

    // A second file of the same name does not overwrite the first.
    Tmp.WriteFile("Documents/run 1.kxr", "more");
    ASSERT_TRUE(RecycleFile(path, false));
    EXPECT_EQ(Tmp.ReadFile("home/.local/share/Trash/files/run 1.kxr"), "data");
    // The newcomer gets a number behind its full name.
    EXPECT_EQ(Tmp.ReadFile("home/.local/share/Trash/files/run 1.kxr.2"), "more");
    // With false as the second argument, RecycleFile must not ask.
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(TrashTest, MissingFileOrDeclinedConfirmationRecyclesNothing) {
    EXPECT_FALSE(RecycleFile(Tmp.Root() + "nothing.kxr", false));
    Tmp.WriteFile("Documents/keep.kxr", "x");
    // The answer has to be queued before the call that shows the box.
    Boxes.Answer({lu::platform::IDNO});
    EXPECT_FALSE(RecycleFile(Tmp.DocumentsFolder() + "keep.kxr", true));
    EXPECT_TRUE(std::filesystem::exists(Tmp.DocumentsFolder() + "keep.kxr"));
    EXPECT_EQ(Boxes.Texts().size(), 1u);
}

// Widgets ---------------------------------------------------------------------------------------------------

TEST(UtilsUi, ComboBoxHelpersWorkOnARealComboBox) {
    InitialiseCodeConverters();
    QComboBox box;
    box.setObjectName("cmboWindow");
    FillFFTWindows(&box, 3);
    EXPECT_EQ(box.count(), 6);
    EXPECT_EQ(box.currentText(), "Hamming");
    EXPECT_TRUE(SelectComboText(&box, "Welch", false));
    EXPECT_EQ(box.currentIndex(), 5);
    EXPECT_FALSE(SelectComboText(&box, "welch", true));
    EXPECT_EQ(box.currentIndex(), -1);
    // -4 is no valid index, so the third argument, 1, is used.
    SetComboIndex(&box, -4, 1);
    EXPECT_EQ(box.currentText(), "Barlett");

    QComboBox limits;
    QLabel unit;
    // The adapter lets the list functions written for IComboItems fill a real widget.
    TComboBoxAdapter items(&limits);
    FillTestVarComboI(&items);
    SetTestVarCode(&items, 4);
    SetTestVarUnitLabel(&limits, &unit);
    EXPECT_EQ(unit.text(), "C");
    // The label is set again after the index changes, and index 0 has the unit "A".
    limits.setCurrentIndex(0);
    SetTestVarUnitLabel(&limits, &unit);
    EXPECT_EQ(unit.text(), "A");

    QComboBox micro;
    TComboBoxAdapter microItems(&micro);
    microItems.Add("V/\xB5"
                   "A");
    // The widget holds Unicode, while the adapter takes and returns the single byte \xB5. Without
    // the conversion in both directions, unit texts read from the box would not match those of the
    // library.
    EXPECT_EQ(micro.itemText(0), QString::fromUtf8("V/\u00B5A"));
    EXPECT_EQ(microItems.Item(0), "V/\xB5"
                                  "A");
}

TEST(UtilsUi, EnableControlTreeLeavesLabelsAndTabWidgets) {
    // The form lives on the stack and becomes the parent of the other widgets through the layouts,
    // so it deletes them at the end.
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* group = new QGroupBox("g");
    auto* inner = new QLineEdit;
    auto* label = new QLabel("l");
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(inner);
    groupLayout->addWidget(label);
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* onPage = new QLineEdit(page);
    tabs->addTab(page, "p");
    layout->addWidget(group);
    layout->addWidget(tabs);

    EnableControlTree(tabs, false);
    // isEnabledTo looks at the widgets up to the given ancestor only, so it shows who was switched
    // off within the tree. The tab widget stays on while the field on its page goes off.
    EXPECT_TRUE(tabs->isEnabledTo(&form)) << "a tab widget keeps its own state";
    EXPECT_FALSE(onPage->isEnabledTo(&form));
    EnableControlTree(group, false);
    EXPECT_FALSE(inner->isEnabledTo(group));
    // Labels are left out of the switching, so the label stays on beside its disabled neighbour.
    EXPECT_TRUE(label->isEnabledTo(group));
    EnableControlTree(&form, true);
    EXPECT_TRUE(inner->isEnabled());
    EXPECT_TRUE(onPage->isEnabled());

    // A control that was off before the tree went off is still off after it comes back.
    auto* off = new QLineEdit;
    groupLayout->addWidget(off);
    off->setEnabled(false);
    EnableControlTree(group, false);
    // The second disabling must not record the states again. It would remember every control as
    // off, and the enabling below would bring nothing back.
    EnableControlTree(group, false);
    EnableControlTree(group, true);
    EXPECT_TRUE(inner->isEnabled());
    EXPECT_FALSE(off->isEnabled());
    EnableControlTree(group, true);
    EXPECT_TRUE(off->isEnabled()) << "an enabling without a disabling before it enables everything";
}

TEST(UtilsUi, FormVisibilityFollowsTheMainWindowAndMaximisedSiblings) {
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    auto* graph = new QWidget;
    auto* other = new QWidget;
    QMdiSubWindow* graphWin = area->addSubWindow(graph);
    QMdiSubWindow* otherWin = area->addSubWindow(other);
    main.show();
    graphWin->show();
    otherWin->show();
    area->setActiveSubWindow(graphWin);
    // A form or main window that is not given counts as not visible.
    EXPECT_FALSE(IsFormVisible(graph, nullptr));
    EXPECT_FALSE(IsFormVisible(nullptr, &main));
    EXPECT_TRUE(IsFormVisible(graph, &main));
    // Covering a form takes a maximised sibling: after showNormal the graph counts as visible
    // again, although the other window was activated last.
    area->setActiveSubWindow(otherWin);
    otherWin->showMaximized();
    EXPECT_FALSE(IsFormVisible(graph, &main)) << "hidden behind a maximised sibling";
    EXPECT_TRUE(IsFormVisible(other, &main));
    otherWin->showNormal();
    EXPECT_TRUE(IsFormVisible(graph, &main));
    main.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(IsFormVisible(graph, &main));

    QLineEdit edit;
    FocusControlSafe(&edit); // hidden: not focused, nothing raised
    EXPECT_FALSE(edit.hasFocus());
    FocusControlSafe(nullptr);
}

TEST(UtilsUi, ClearAndFreeListEmptiesFreesAndForgets) {
    // The count lives outside the object, because the object is gone by the time it is checked.
    struct TOwnList {
        int* Cleared;
        void Clear() { ++*Cleared; }
    };
    int cleared = 0;
    auto own = std::make_unique<TOwnList>(TOwnList{&cleared});
    ClearAndFreeList(own);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(own, nullptr);
    ClearAndFreeList(own); // nothing set: nothing done
    EXPECT_EQ(cleared, 1);
    // A standard container has clear() in lower case, so the helper has to accept both spellings.
    auto texts = std::make_unique<std::vector<std::string>>(std::vector<std::string>{"a", "b"});
    ClearAndFreeList(texts);
    EXPECT_EQ(texts, nullptr);
}

TEST(UtilsUi, ItemColours) {
    QPalette palette;
    // The four cases show the precedence: the highlight colour wins over grey, and grey over blue.
    // Blue marks an index at or beyond the last argument, so 8 of 8 is blue and 7 is not.
    EXPECT_EQ(ComboItemTextColor(palette, true, false, 7, 8),
              palette.color(QPalette::Active, QPalette::WindowText));
    EXPECT_EQ(ComboItemTextColor(palette, true, false, 8, 8), QColor(Qt::blue));
    EXPECT_EQ(ComboItemTextColor(palette, false, false, 9, 8), QColor(Qt::gray));
    EXPECT_EQ(ComboItemTextColor(palette, false, true, 9, 8),
              palette.color(QPalette::Active, QPalette::HighlightedText));
    EXPECT_EQ(FromQColor(ToQColor(0xF8E4D8)), 0xF8E4D8u);
    // The low byte is red, the reverse of the order QColor takes: 0xF8E4D8 has red 0xD8 and blue
    // 0xF8.
    EXPECT_EQ(ToQColor(0xF8E4D8), QColor(0xD8, 0xE4, 0xF8));
}

TEST(UtilsUi, GridDelegateStripesDataRowsAndDarkensTheMarkedTitles) {
    InitialiseGlobalTables();
    QStandardItemModel model(4, 3);
    TGridCellDelegate delegate;
    delegate.MarkCol = 2;
    QImage image(30, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 30, 10);
    const QColor face = option.palette.color(QPalette::Active, QPalette::Button);

    auto paintCell = [&](int row, int col) {
        // Black is the sign of an unpainted cell, which the check for closing below relies on.
        image.fill(Qt::black);
        delegate.paint(&painter, option, model.index(row, col));
        // The model holds no texts, so this pixel shows the plain background of the cell.
        return image.pixelColor(15, 8);
    };
    EXPECT_EQ(paintCell(1, 1), ToQColor(SharedOptions().GridStripeColor)) << "odd data row";
    EXPECT_EQ(paintCell(2, 1), option.palette.color(QPalette::Active, QPalette::Base)) << "even data row";
    EXPECT_EQ(paintCell(0, 1), face) << "title cell";
    // The marked title is the button colour with 32 taken off each channel.
    EXPECT_EQ(paintCell(0, 2), QColor(face.red() - 32, face.green() - 32, face.blue() - 32))
        << "marked column";
    AppClosing = true;
    EXPECT_EQ(paintCell(1, 1), QColor(Qt::black)) << "nothing drawn while closing";
    // The flag is process-wide and would stop the delegate from drawing in later tests.
    AppClosing = false;
}

TEST(UtilsUi, GraphStyleItemsNamingUserRepresentationsAreBlue) {
    // The callback decides which names belong to the user; here it knows a single one.
    FoundationServices().UserRepresentationName.Bind(
        [](const std::string& name) { return name == "my style"; });
    QComboBox box;
    box.addItems({"my style", "Bode Impedance"});
    QImage image(200, 20, QImage::Format_RGB32);
    auto textColours = [&](int index) {
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawGraphStyleItem(painter, &box, index, QRect(0, 0, 200, 20), false);
        // Painting has to end before the pixels are read.
        painter.end();
        // Smoothed text has many shades, so one clearly blue pixel is enough. The white ground has
        // too much red and black text too little blue to count.
        bool blue = false;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y).blue() > 200 && image.pixelColor(x, y).red() < 100) blue = true;
        return blue;
    };
    EXPECT_TRUE(textColours(0));
    EXPECT_FALSE(textColours(1));
    // Without a callback no name counts as the user's own.
    FoundationServices().UserRepresentationName.Bind(nullptr);
    EXPECT_FALSE(IsUserRepresentationName("my style"));
}

} // namespace

TEST(LabelToAscii, TheCaptionIsTransliteratedInPlace) {
    QLabel label(QString::fromUtf8("\u00B1 10 \u00B5A at 25 \u00B0C, 1 cm\u00B2"));
    lu::foundation::LabelToAscii(&label);
    EXPECT_EQ(label.text(), QStringLiteral("+/- 10 uA at 25 deg C, 1 cm2"));
    lu::foundation::LabelToAscii(nullptr); // nothing to change
}

TEST(IsInstanceRunning, OurOwnCopyDoesNotCount) {
    lu::test::TTempProgramFolder folder;
    lu::foundation::InitialiseFolders(); // marks this copy
    EXPECT_FALSE(lu::foundation::IsInstanceRunning());
    // Asked twice, because the first question must not leave anything behind that the second would
    // take for another copy.
    EXPECT_FALSE(lu::foundation::IsInstanceRunning());
}
