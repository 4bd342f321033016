// The graph properties' rules without the dialog: the form state filled from a setup and collected
// back, the checks of OK, the display-option limits and the graph-style management.
#include <gtest/gtest.h>

#include <filesystem>

#include "ScriptedInputQueries.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "foundation/LuFormat.h"
#include "foundation/RefElectrodes.h"
#include "foundation/UserSettings.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/windows/AxisRules.h"
#include "graphs/windows/GraphPropertiesForm.h"
#include "graphs/windows/ScreenRatio.h"

namespace lu::graphs {
namespace {

// The setup is normalised so that it can be compared with one that has been through the form and
// normalised again.
TGraphSetup DefaultSetup() {
    TGraphSetup s;
    InitGraphSetup(s);
    NormalizeGraphSetup(s);
    return s;
}

// Collecting what was shown, unchanged, gives the setup back except for the fields the dialog always
// writes.
TGraphSetup RoundTrip(const TGraphSetup& setup) {
    TGraphPropertiesForm form;
    RecordToForm(setup, form);
    // Starts as a copy because FormToRecord writes just the fields the dialog edits; the rest must
    // already be in the record it is given.
    TGraphSetup out = setup;
    FormToRecord(form, out);
    return out;
}

// Takes each stored style to the form slot and back. The first group of columns is what the setup
// holds, the Shown pair is what the choosers display, and the Stored group is what comes back.
TEST(GraphPropertiesTraceSlots, StoredStylesShowAndStoreAsTheChoosersAllow) {
    struct TCase {
        const char* What;
        uint8_t Lines, Points, Code, Hollow, LineStyle;
        int ShownPlot, ShownMarker;
        uint8_t StoredLines, StoredPoints, StoredCode, StoredHollow, StoredLineStyle;
    };
    // Plot item 0 is lines, 1 markers and 2 both. Neither is shown as item 0 and so comes back
    // with lines on. A marker code and hollow flag that match no table entry, such as 200 or a
    // hollow 6, fall back to item 0, the rectangle. Hollow 10 has an entry, item 11, and survives.
    // Line style 9 becomes 0, while 3 is kept.
    const TCase cases[] = {
        {"marker outside the table", 1, 1, 200, 0, 0, 2, 0, 1, 1, 0, 0, 0},
        {"hollow star is no entry", 0, 1, 6, 1, 0, 1, 0, 0, 1, 0, 0, 0},
        {"left triangle hollow", 0, 1, 10, 1, 0, 1, 11, 0, 1, 10, 1, 0},
        {"neither lines nor markers", 0, 0, 1, 0, 3, 0, 1, 1, 0, 1, 0, 3},
        {"line style out of range", 1, 0, 0, 0, 9, 0, 0, 1, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        TTraceLineStyle s;
        InitTraceLineStyle(s, 1);
        s.DrawLines = c.Lines;
        s.DrawPoints = c.Points;
        s.PointsStyle = c.Code;
        s.HollowPoints = c.Hollow;
        s.LineStyle = c.LineStyle;
        TTraceSlotForm slot;
        TraceStyleToSlot(s, slot);
        EXPECT_EQ(slot.PlotItem, c.ShownPlot) << c.What;
        EXPECT_EQ(slot.MarkerItem, c.ShownMarker) << c.What;
        EXPECT_STREQ(MarkerTable()[static_cast<size_t>(slot.MarkerItem)].Name,
                     MarkerTable()[static_cast<size_t>(c.ShownMarker)].Name);
        // Written back into the same style, so fields the slot does not carry keep their values.
        SlotToTraceStyle(slot, s);
        EXPECT_EQ(s.DrawLines, c.StoredLines) << c.What;
        EXPECT_EQ(s.DrawPoints, c.StoredPoints) << c.What;
        EXPECT_EQ(s.PointsStyle, c.StoredCode) << c.What;
        EXPECT_EQ(s.HollowPoints, c.StoredHollow) << c.What;
        EXPECT_EQ(s.LineStyle, c.StoredLineStyle) << c.What;
        // Fast display is not chosen by the user but follows the stored plot style: on for lines
        // without markers, off as soon as markers are drawn.
        EXPECT_EQ(s.FastDisplay, c.StoredLines && !c.StoredPoints ? 1 : 0) << c.What;
    }
    EXPECT_STREQ(MarkerTable()[0].Name, "Rectangle");
    EXPECT_EQ(ShortestFloatText(10), "10");
    // The text has as few digits as the number needs, so 0.1 does not show the tail of its binary
    // value.
    EXPECT_EQ(ShortestFloatText(0.1), "0.1");
    EXPECT_EQ(ShortestFloatText(-5), "-5");
}

TEST(GraphPropertiesTraceSlots, ColoursPlotStylesAndSlotSwitching) {
    TTraceSlotForm slot;
    slot.LineColor = 1;
    slot.MarkerColor = 2;
    // A new line colour is carried over to the markers, so the marker colour of 2 is lost. The
    // link is one way, as the next lines show.
    ChangeLineColor(slot, 0x0000FF);
    EXPECT_EQ(slot.MarkerColor, 0x0000FFu);
    slot.MarkerColor = 0x00FF00; // a marker colour alone leaves the line colour
    EXPECT_EQ(slot.LineColor, 0x0000FFu);
    // Items 1 and 2 both draw markers, and neither goes together with under-sampling.
    for (int plot : {1, 2}) {
        slot.PlotItem = plot;
        slot.UnderSampling = true;
        ApplyPlotStyleRule(slot);
        EXPECT_FALSE(slot.UnderSampling) << plot;
    }

    // Slots beyond the graph's traces are edited and kept; the unselected ones pass through.
    TGraphSetup setup = DefaultSetup();
    TGraphPropertiesForm form;
    RecordToForm(setup, form);
    ASSERT_EQ(form.SelectedTrace, 0);
    // Moves the editing slot from trace 0 to index 31. The values set below belong to that trace
    // until another is selected.
    SelectTraceSlot(form, 31);
    form.Slot.PlotItem = 1;
    form.Slot.MarkerItem = 16;
    form.Slot.MarkerColor = 0x123456;
    FormToRecord(form, setup);
    // Marker item 16 is stored as code 6, and plot item 1 switches the lines off. The chooser's
    // item numbers and the stored codes are different scales.
    EXPECT_EQ(setup.Traces[31].Line.PointsStyle, 6);
    EXPECT_EQ(setup.Traces[31].Line.PointsColor, 0x123456u);
    EXPECT_EQ(setup.Traces[31].Line.DrawLines, 0);
    EXPECT_EQ(setup.Traces[5].Line, DefaultSetup().Traces[5].Line);
}

// CheckAxisScale returns false and fills the message on the first rule broken; the axis number, 1
// to 3, just picks the name X, Y1 or Y2 at its start.
TEST(GraphPropertiesAxes, ChecksOfOk) {
    struct TCase {
        int Axis;
        bool Manual;
        double Min, Max;
        int Process;         // item, -1 process off
        const char* Message; // nullptr: passes
    };
    // An automatic range is not checked, so 10 to 10 passes there and fails when typed. Process
    // item 7 is the logarithm and needs both ends above 0, while item 6 accepts -5. For -5 to -1
    // the message names the maximum, so that end is checked first. Numbers appear in their
    // shortest form: 1e-3 reads 0.001.
    const TCase cases[] = {
        {1, false, 10, 10, -1, nullptr},
        {1, true, 10, 10, -1, "X-axis scale error : maximum=10 must be > to minimum=10 !"},
        {2, true, 5, 1, -1, "Y1-axis scale error : maximum=1 must be > to minimum=5 !"},
        {1, true, 0, 100, 7, "X-axis scale error : minimum=0 must be > 0 in logarithm mode !"},
        {3, true, -5, 100, 7, "Y2-axis scale error : minimum=-5 must be > 0 in logarithm mode !"},
        {1, true, -5, -1, 7, "X-axis scale error : maximum=-1 must be > 0 in logarithm mode !"},
        {1, true, 1e6, 2.5e7, -1, nullptr},
        {1, true, 0.1, 100, 7, nullptr},
        {1, true, -5, 100, 6, nullptr},
        {1, true, 0.25, 1e-3, -1, "X-axis scale error : maximum=0.001 must be > to minimum=0.25 !"},
    };
    for (const TCase& c : cases) {
        TAxisForm f;
        f.ManualScale = c.Manual;
        f.Min = c.Min;
        f.Max = c.Max;
        // Item -1 in the table stands for a process that is switched off.
        f.ProcessOn = c.Process >= 0;
        f.ProcessItem = c.Process;
        std::string message;
        const bool ok = CheckAxisScale(f, c.Axis, message);
        EXPECT_EQ(ok, c.Message == nullptr) << c.Axis << " " << c.Min << ".." << c.Max;
        if (c.Message) {
            EXPECT_EQ(message, c.Message);
        }
    }
    // An axis that is not shown passes with the manual scale on.
    TAxisForm hidden;
    hidden.Visible = false;
    hidden.ManualScale = true;
    std::string message;
    EXPECT_TRUE(CheckAxisScale(hidden, 1, message));
}

// With the manual scale the typed range is stored. Otherwise the range already in the style is
// kept, after being put right where the axis needs it.
TEST(GraphPropertiesAxes, CollectedRanges) {
    struct TCase {
        bool Manual;
        double FormMin, FormMax;
        double StoredMin, StoredMax;
        int Process;
        double Min, Max;
    };
    // For item 7 a negative minimum cannot stay: -5 to 100 becomes 10 to 100 and -5 to -1 becomes
    // 1 to 10, the minimum being a tenth of the maximum in both rows. A minimum of 0 is left as it
    // is. A stored range of 5 to 1 is turned round to 1 to 5.
    const TCase cases[] = {
        {false, 1, 2, -5, 100, 7, 10, 100}, // logarithmic spacing, automatic: negative minimum
        {false, 1, 2, -5, -1, 7, 1, 10},    // both negative
        {false, 1, 2, 0, 100, 7, 0, 100},   // zero stays
        {false, 1, 2, 5, 1, -1, 1, 5},      // swapped
        {false, 1, 2, 3, 4, -1, 3, 4},      // the typed range is ignored
        {true, 20, 30, 3, 4, -1, 20, 30},   // manual
    };
    for (const TCase& c : cases) {
        TAxisStyle a;
        InitAxisStyle(a, 1);
        a.Min = c.StoredMin;
        a.Max = c.StoredMax;
        TAxisForm f;
        // Fills the form from the style first, so that the fields not set below agree with it.
        AxisStyleToForm(a, f);
        f.ManualScale = c.Manual;
        f.Min = c.FormMin;
        f.Max = c.FormMax;
        f.ProcessOn = c.Process >= 0;
        f.ProcessItem = c.Process;
        // The style is both source and target: in automatic mode its own Min and Max are what is
        // corrected.
        FormToAxisStyle(f, a);
        EXPECT_EQ(a.Min, c.Min) << c.StoredMin << ".." << c.StoredMax;
        EXPECT_EQ(a.Max, c.Max) << c.StoredMin << ".." << c.StoredMax;
        // The form asks for a manual scale and the record holds the automatic one, so the flag is
        // inverted on the way.
        EXPECT_EQ(a.AutoScale, c.Manual ? 0 : 1);
    }
}

// Long texts are cut when collected, not refused: titles at 100 characters and the process formula
// at 40. Axes[0] of the form is X and Axes[1] is Y1.
TEST(GraphPropertiesAxes, CutsAndStackedAxes) {
    TGraphSetup setup = DefaultSetup();
    TGraphPropertiesForm form;
    RecordToForm(setup, form);
    form.Title = std::string(150, 'T');
    form.Axes[0].Title = std::string(150, 'x');
    form.Axes[1].Formula = std::string(60, 'f');
    form.ShiftY = true;
    FormToRecord(form, setup);
    EXPECT_EQ(setup.Style.Text.Str(), std::string(100, 'T'));
    EXPECT_EQ(setup.XAxis.Title.Str(), std::string(100, 'x'));
    EXPECT_EQ(setup.Y1Axis.ProcessExpr.Str(), std::string(40, 'f'));
    EXPECT_TRUE(HasStackedYAxes(setup));
    // ShiftY stacks the two Y axes: Y1 ends at 50, where Y2 begins, so they meet without
    // overlapping.
    EXPECT_EQ(setup.Y1Axis.EndPos, 50);
    EXPECT_EQ(setup.Y2Axis.StartPos, 50);
}

TEST(GraphPropertiesUnits, FallbacksResetAndLabels) {
    // The electrode table has to be set up first, since the label and the potential compared below
    // are read from it.
    foundation::InitRefElectrodes();
    TGraphSetup setup = DefaultSetup();
    // These three values are out of range. The form shows a fallback for each, and collecting the
    // form writes the fallback for time and current back in place of the odd value.
    setup.Units.Unit_time = 9;
    setup.Units.Unit_I = 200;
    setup.Units.Ref2Indx = 250;
    TGraphPropertiesForm form;
    RecordToForm(setup, form);
    // The item is an index into the list of that combo, so it is looked up there instead of being
    // compared as a number.
    EXPECT_EQ(UnitComboItems(ucTime)[static_cast<size_t>(form.UnitItem[ucTime])], "s");
    EXPECT_EQ(form.UnitItem[ucCurrent], 1);
    EXPECT_EQ(form.RefElectrode, 0);
    FormToRecord(form, setup);
    EXPECT_EQ(setup.Units.Unit_time, 3);
    EXPECT_EQ(setup.Units.Unit_I, 1);

    // Switches every unit on, moves every choice to the first item and picks another electrode, so
    // that the reset has something to undo.
    form.UnitOn.fill(true);
    form.UnitItem.fill(0);
    form.RefElectrode = 3;
    ResetUnits(form);
    // After the reset each quantity stands on its usual unit and each divisor on "<None>".
    const std::pair<EUnitCombo, const char*> fallbacks[] = {
        {ucTime, "s"},
        {ucPotential, "V"},
        {ucCurrent, "mA"},
        {ucCharge, "mA.h"},
        {ucFrequency, "Hz"},
        {ucResistance, "Ohm"},
        {ucPower, "W"},
        {ucEnergy, "W.h"},
        {ucCapacity, "\xB5"
                     "F"},
        {ucCurrentDiv, "<None>"},
        {ucChargeDiv, "<None>"},
        {ucPowerDiv, "<None>"},
        {ucEnergyDiv, "<None>"},
        {ucCapacityDiv, "<None>"},
        {ucResistanceDiv, "<None>"},
    };
    for (const auto& [combo, text] : fallbacks)
        EXPECT_EQ(UnitComboItems(combo)[static_cast<size_t>(form.UnitItem[combo])], text) << combo;
    for (bool on : form.UnitOn)
        EXPECT_FALSE(on);
    EXPECT_EQ(form.RefElectrode, 0);

    EXPECT_EQ(UnitComboItems(ucCharge).size(), 12u);
    EXPECT_EQ(UnitComboItems(ucResistance).front(), "MOhm");
    EXPECT_EQ(UnitComboItems(ucEnergy).size(), 8u);
    EXPECT_EQ(UnitComboItems(ucCurrentDiv).size(), 11u);
    char expected[32];
    // The expected label is built from the table's own potential with three decimals, so the test
    // does not fix the value itself.
    std::snprintf(expected, sizeof expected, "%.3f V",
                  static_cast<double>(foundation::GetRefElectrodePotential(2)));
    EXPECT_EQ(RefElectrodeLabel(2), expected);
    // A program-wide switch between "u" and the micro sign in unit names. It is turned off again
    // below, which also checks the other spelling.
    foundation::AsciiMicro = true;
    EXPECT_EQ(UnitComboItems(ucCurrent)[2], "uA");
    foundation::AsciiMicro = false;
    // The literal is split because A is a hexadecimal digit: written in one piece it would be read
    // as part of the escape.
    EXPECT_EQ(UnitComboItems(ucCurrent)[2], "\xB5"
                                            "A");
}

// Dock 0 shows as the custom item whatever position goes with it, and collecting that item stores
// position 4. Any other item, here 2, is stored as the position with dock 1.
TEST(GraphPropertiesLook, LegendFontsAndFallbacks) {
    TGraphSetup setup = DefaultSetup();
    setup.Look.LegendDock = 0;
    setup.Look.LegendDockPosition = 1;
    setup.Look.TitleFontStyle = 7;
    TGraphPropertiesForm form;
    RecordToForm(setup, form);
    EXPECT_EQ(form.LegendPosition, kLegendCustomItem);
    EXPECT_EQ(form.TitleFontStyle, 0);
    form.LegendPosition = kLegendCustomItem;
    FormToRecord(form, setup);
    EXPECT_EQ(setup.Look.LegendDock, 0);
    EXPECT_EQ(setup.Look.LegendDockPosition, 4);
    form.LegendPosition = 2;
    FormToRecord(form, setup);
    EXPECT_EQ(setup.Look.LegendDock, 1);
    EXPECT_EQ(setup.Look.LegendDockPosition, 2);
    EXPECT_EQ(LegendPositionNames()[4], "Custom...");
    EXPECT_EQ(FontStyleNames()[3], "Bold + IItalic");

    // A name the system draws with a face of its own is kept; one without falls back to the first family.
    const std::vector<std::string> families{"DejaVu Sans", "Liberation Sans"};
    // Stands in for the question whether the system has a face for a name; here Arial is the one
    // that does.
    auto face = [](const std::string& n) { return n == "Arial"; };
    bool listed = false;
    // The flag goes true for Arial, which is missing from the families but kept because it has a
    // face. It is false both for a listed family and for a fallback, and the calls share one
    // variable, so each has to set it anew.
    EXPECT_EQ(ShownFontName(families, "Liberation Sans", face, listed), "Liberation Sans");
    EXPECT_FALSE(listed);
    EXPECT_EQ(ShownFontName(families, "Arial", face, listed), "Arial");
    EXPECT_TRUE(listed);
    EXPECT_EQ(ShownFontName(families, "No Such Face", face, listed), "DejaVu Sans");
    EXPECT_FALSE(listed);
    EXPECT_EQ(ShownFontName(families, "", face, listed), "DejaVu Sans");
    // With no families there is nothing to fall back to, and the result is empty.
    EXPECT_EQ(ShownFontName({}, "Nothing", face, listed), "");
}

TEST(GraphPropertiesLook, OutOfRangeBytesShowFallbacksAndTheRestPassesThrough) {
    TGraphSetup setup = DefaultSetup();
    // Bytes the dialog does not edit, with odd values.
    setup.Look.Left = -77;
    setup.Look.WState = 9;
    setup.Look.TitlePositionX = 1234;
    setup.Style.ReservedText = "reserved";
    setup.XAxis.AutoScroll = 1;
    setup.XAxis.Color = 0xABCDEF;
    setup.Traces[3].Line.PointsTransparency = 42;
    setup.Traces[3].Params.XVar = 4;
    setup.Traces[3].Params.frequency = 12.5f;
    setup.TraceCount = 4;
    // Edited bytes out of range.
    setup.Units.Unit_time = 9;
    setup.Traces[0].Line.PointsStyle = 200;
    setup.Traces[1].Line.LineStyle = 9;
    setup.Look.LegendFontStyle = 7;
    setup.Look.AxesFontName = "";
    setup.Look.OriginStyle = 77;
    setup.XAxis.GridStyle = 12;
    setup.XAxis.ProcessID = 44;
    // One trip through the form without an edit: what the dialog does not show must come back
    // untouched, while an out-of-range value it does show comes back as the fallback on display.
    const TGraphSetup out = RoundTrip(setup);
    EXPECT_EQ(out.Look.Left, -77);
    EXPECT_EQ(out.Look.WState, 9);
    EXPECT_EQ(out.Look.TitlePositionX, 1234);
    EXPECT_EQ(out.Style.ReservedText.Str(), "reserved");
    EXPECT_EQ(out.XAxis.AutoScroll, 1);
    EXPECT_EQ(out.XAxis.Color, 0xABCDEFu);
    EXPECT_EQ(out.Traces[3].Line.PointsTransparency, 42);
    EXPECT_EQ(out.Traces[3].Params, setup.Traces[3].Params);
    EXPECT_EQ(out.TraceCount, 4);
    EXPECT_EQ(out.Units.Unit_time, 3);
    EXPECT_EQ(out.Traces[0].Line.PointsStyle, 0); // selected slot: the shown "Rectangle"
    EXPECT_EQ(out.Traces[1].Line.LineStyle, 9);   // never selected: unchanged
    EXPECT_EQ(out.Look.LegendFontStyle, 0);
    // An empty font name cannot be shown, so Arial is stored in its place.
    EXPECT_EQ(out.Look.AxesFontName.Str(), "Arial");
    EXPECT_EQ(out.Look.OriginStyle, 0);
    EXPECT_EQ(out.XAxis.GridStyle, 0);
    EXPECT_EQ(out.XAxis.ProcessID, 1); // "Process" on, item 0
    // A setup shown and collected unchanged is the same setup.
    TGraphSetup plain = DefaultSetup();
    TGraphSetup back = RoundTrip(plain);
    // DefaultSetup is already normalised, so the result is normalised as well before the two are
    // compared.
    NormalizeGraphSetup(back);
    EXPECT_TRUE(SameGraphSetup(back, plain));
}

TEST(GraphPropertiesOptions, LimitsAndCheckBoxes) {
    TDisplayOptionsForm o;
    o.FastDisplayPoints = 5;
    o.UnderSamplePoints = 8;
    // Leaving the field applies the lower limit of 10. The under-sampling count may not lie below
    // the fast display count, so it rises from 8 to 10 as well.
    LeaveFastDisplayPoints(o);
    EXPECT_EQ(o.FastDisplayPoints, 10);
    EXPECT_EQ(o.UnderSamplePoints, 10);
    o.FastDisplayPoints = 100;
    o.UnderSamplePoints = 20;
    // The same rule from the other field: 20 lies below the fast display's 100 and is raised to
    // it.
    LeaveUnderSamplePoints(o);
    EXPECT_EQ(o.UnderSamplePoints, 100);

    o.FastDisplay = false;
    o.UnderSample = true;
    // Under-sampling depends on fast display, so it goes off when that is off.
    ClickFastDisplay(o);
    EXPECT_FALSE(o.UnderSample);
    o.UnderSample = true;
    o.Scroll = true;
    // Under-sampling and scrolling exclude each other, and the box clicked last wins: here
    // scrolling goes off, and in the next step under-sampling does.
    ClickUnderSample(o);
    EXPECT_FALSE(o.Scroll);
    o.Scroll = true;
    ClickScroll(o);
    EXPECT_FALSE(o.UnderSample);

    auto& s = foundation::UserSettings();
    // The settings, the current conversion and the screen ratio are shared by the whole program,
    // so they are put back at the end.
    const foundation::TUserSettings saved = s;
    const bool conv = AppliedCurrentConv();
    TGraphPropertiesForm form;
    // The limits are applied on collecting too, without a field being left: under-sampling 20
    // rises to the fast display's 100, and scrolling 3 rises to 10.
    form.Options = {true, 100, true, 20, true, 3};
    form.AppliedCurrentConv = false;
    form.ScreenRatio = "16/10";
    FormToOptions(form);
    EXPECT_EQ(s.FastDiplayPoints, 100);
    EXPECT_EQ(s.UnderSamplePoints, 100);
    EXPECT_EQ(s.ScrollGraphPoints, 10);
    EXPECT_TRUE(s.ScrollGraph);
    EXPECT_FALSE(AppliedCurrentConv());
    EXPECT_EQ(CurrentScreenRatioName(), "16/10");
    // Both counts lie below the limit, and both end at 10 although under-sampling is switched off.
    form.Options = {true, 3, false, 5, false, 50000};
    FormToOptions(form);
    EXPECT_EQ(s.FastDiplayPoints, 10);
    EXPECT_EQ(s.UnderSamplePoints, 10);
    EXPECT_EQ(ScreenRatioNames(),
              (std::vector<std::string>{"auto", "3/2", "4/3", "5/4", "9/5", "16/9", "16/10"}));
    s = saved;
    SetAppliedCurrentConv(conv);
    InitialiseScreenRatio();
}

// ---- graph styles --------------------------------------------------------------------------------------

class GraphStylesTest : public ::testing::Test {
protected:
    // Three styles, A predefined and B and C made by the user. The background colour is the
    // letter's code, which later tells which style was loaded or copied without looking at its
    // name.
    void SetUp() override {
        for (const char* name : {"A", "B", "C"}) {
            TGraphSetup s = DefaultSetup();
            s.Style.GraphReprName = name;
            s.Style.GraphReprPredefined = name[0] == 'A' ? 1 : 0;
            s.Look.BackColor = static_cast<uint32_t>(name[0]);
            Styles.push_back(s);
        }
        List.SetStyles(Styles);
        List.CurrentIndex = 2; // C is the default
    }
    void Open(int requested = 0) { Model.OpenForList(List, requested); }
    // A (predefined: in debug mode) removed with the styles chosen; C, the default, moves up.
    void DeleteTheFirstStyle() {
        // A predefined style can be deleted only in debug mode. A is not the default, so one
        // answer is enough.
        Open(0);
        Model.ChooseStyles(true);
        Model.DebugMode = true;
        Boxes.Answer({platform::IDYES});
        Model.DeleteStyle();
    }
    // Passes nullptr where a graph would be given its new setup, so OK here deals with the list
    // alone.
    void Ok() {
        std::string message;
        int axis = 0;
        ASSERT_TRUE(Model.Ok(List, nullptr, message, axis));
    }

    // Declared first, so the temporary program folder is there before the list and the model are
    // built and goes after them.
    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
    lu::test::TScriptedInputQueries Queries;
    TGraphSetupDynArray Styles;
    TGraphSetupList List;
    TGraphPropertiesModel Model;
};

TEST_F(GraphStylesTest, DeletingStylesMovesTheDefaultOrClearsIt) {
    DeleteTheFirstStyle();
    ASSERT_EQ(Model.Styles.size(), 2u);
    // The star marks the default. C was at index 2 and follows its style down to 1 when A goes.
    EXPECT_EQ(Model.StyleItemText(1), "C *");
    EXPECT_EQ(Model.StyleItemText(0), "B");
    EXPECT_EQ(Boxes.Shown().back().Caption, "Question");
    EXPECT_EQ(Boxes.Shown().back().Text, "Delete selected graph style ?");

    Model.LoadStyle(1);
    // Two answers: Yes to the deletion and OK to the notice that no default is left. With the one
    // box from the first deletion that makes three.
    Boxes.Answer({platform::IDYES, platform::IDOK});
    Model.DeleteStyle();
    ASSERT_EQ(Boxes.Shown().size(), 3u);
    EXPECT_EQ(Boxes.Shown()[2].Text, "No more default graph style selected !\r\nPlease select a new one.");
    EXPECT_EQ(Boxes.Shown()[2].Caption, "Information");
    EXPECT_EQ(Model.DefaultStyle, -1);
    EXPECT_EQ(Model.StyleItemText(0), "B");
    // With no default, OK leaves new graphs to the built-in defaults.
    Ok();
    EXPECT_EQ(List.CurrentIndex, -1);
    EXPECT_EQ(foundation::UserSettings().DefaultGraphType, -1);
    EXPECT_EQ(List.Count(), 1);
    // OK wrote -1 into the shared settings, so the value is set back for later tests.
    foundation::UserSettings().DefaultGraphType = 0;
}

// Styles removed in the dialog but not kept (the custom choice at OK): the list keeps its styles and
// its default, not the style that took the default's index in the dialog.
TEST_F(GraphStylesTest, StylesRemovedButNotKeptLeaveTheDefault) {
    DeleteTheFirstStyle();
    // Index 1 holds for the dialog's two styles, B and C. In the list of three the same index
    // would be B, which is why it must not be stored once the styles are given up.
    ASSERT_EQ(Model.DefaultStyle, 1);
    Model.ChooseStyles(false);
    Ok();
    EXPECT_EQ(List.Count(), 3);
    EXPECT_EQ(List.CurrentIndex, 2);
}

TEST_F(GraphStylesTest, DeletingTheOnlyStyleLeavesTheCustomChoice) {
    // B alone and as the default, so its deletion asks twice: once to delete and once about the
    // missing default.
    List.SetStyles({Styles[1]});
    List.CurrentIndex = 0;
    Open(0);
    Model.ChooseStyles(true);
    Boxes.Answer({platform::IDYES, platform::IDOK});
    Model.DeleteStyle();
    Boxes.Clear();
    EXPECT_TRUE(Model.Styles.empty());
    EXPECT_FALSE(Model.UseStyles);
    TGraphSetup current;
    List.GetCurrent(current);
    // With no style left the dialog shows what the list gives for a new graph, and style mode is
    // switched off.
    EXPECT_TRUE(SameGraphSetup(Model.Working, current));
    const auto b = Model.StyleButtons();
    EXPECT_FALSE(b.Combo || b.Delete || b.Default);
    EXPECT_TRUE(b.Add); // a new list starts from the look shown
}

TEST_F(GraphStylesTest, NamesAreAskedCheckedTrimmedAndCut) {
    // Index 1 is B, the style copied below.
    Open(1);
    Model.ChooseStyles(true);
    // The first name holds a forbidden character, so a warning is shown and the name is asked for
    // again. The second is accepted with its outer blanks removed.
    Queries.Type("bad|name");
    Queries.Type("  blank around  ");
    Model.AddStyle();
    ASSERT_EQ(Queries.Asked().size(), 2u);
    // The name offered counts on from the three styles there are.
    EXPECT_EQ(Queries.Asked()[0].Offered, "style 4");
    EXPECT_EQ(Queries.Asked()[0].Caption, "Graph style name");
    EXPECT_EQ(Queries.Asked()[0].Prompt, "Name");
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, "Characters ',' and '|' not allowed !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Warning");
    ASSERT_EQ(Model.Styles.size(), 4u);
    EXPECT_EQ(Model.Styles[3].Style.GraphReprName.Str(), "blank around");
    EXPECT_EQ(Model.Styles[3].Look.BackColor, static_cast<uint32_t>('B')); // a copy of the selected style
    EXPECT_EQ(Model.SelectedStyle, 3);
    EXPECT_EQ(Model.Styles[3].Style.GraphReprPredefined, 0);

    // Names are cut at 20 characters, not refused.
    Queries.Type(std::string(30, 'n'));
    Model.SaveStyleAs();
    EXPECT_EQ(Model.Styles[3].Style.GraphReprName.Str(), std::string(20, 'n'));
    Queries.Cancel();
    Model.AddStyle();
    // Still four: SaveStyleAs renamed the selected style instead of adding one, and the cancelled
    // question added nothing.
    EXPECT_EQ(Model.Styles.size(), 4u);
    EXPECT_FALSE(Model.StyleButtons().Delete == false); // a user style can be deleted
}

TEST_F(GraphStylesTest, DebugModeMakesPredefinedStyles) {
    Open(1);
    Model.ChooseStyles(true);
    Model.DebugMode = true;
    Queries.Type("pre");
    // Answers the extra question that adding a style brings up in debug mode.
    Boxes.Answer({platform::IDYES});
    Model.AddStyle();
    EXPECT_EQ(Boxes.Shown().back().Text, "Predefined graph style ?");
    EXPECT_EQ(Boxes.Shown().back().Caption, "[DEBUG]");
    EXPECT_TRUE(Model.StyleIsPredefined(3));
    EXPECT_TRUE(Model.StyleButtons().Delete);
    // The selected style is the same; only the mode has changed, and with it the right to delete a
    // predefined style.
    Model.DebugMode = false;
    EXPECT_FALSE(Model.StyleButtons().Delete);
}

TEST_F(GraphStylesTest, QuestionsAndOkWritesBothFolders) {
    Open(0);
    Model.ChooseStyles(true);
    // Queued in the order of the calls: the first Yes is for the default, the second for the
    // update.
    Boxes.Answer({platform::IDYES, platform::IDYES});
    Model.SetDefaultStyle();
    EXPECT_EQ(Model.StyleItemText(0), "A *");
    // An edit lives in the form until SaveStyle collects it into the selected style. OK then
    // writes the styles to disk.
    Model.Form.Title = "changed";
    Model.SaveStyle();
    EXPECT_EQ(Model.Styles[0].Style.Text.Str(), "changed");
    EXPECT_EQ(Boxes.Shown()[0].Text, "Set selected graph style as default ?");
    EXPECT_EQ(Boxes.Shown()[1].Text, "Update selected graph style ?");
    EXPECT_EQ(Boxes.Shown()[1].Caption, "Question");
    EXPECT_TRUE(Model.StylesChanged);
    Ok();
    EXPECT_EQ(List.CurrentIndex, 0);
    // Files count from 1, so style 0 is GraphType1.kgr and the third is GraphType3.kgr. Both
    // folders must hold the changed title.
    for (const std::string& folder : {Folder.ProgramFolder(), Folder.BackupFolder()}) {
        TGraphSetup onDisk;
        ASSERT_TRUE(ReadGraphStyleFile(folder + "GraphType1.kgr", onDisk)) << folder;
        EXPECT_EQ(onDisk.Style.Text.Str(), "changed");
        EXPECT_TRUE(std::filesystem::exists(folder + "GraphType3.kgr"));
    }
    foundation::UserSettings().DefaultGraphType = 0;
}

TEST_F(GraphStylesTest, ListModeAndGraphMode) {
    Open(7); // beyond the list: the first style
    EXPECT_EQ(Model.EditedStyle, 0);
    EXPECT_EQ(Model.SelectedStyle, 0);
    Model.SelectStyle(2);
    EXPECT_EQ(Model.Working.Look.BackColor, static_cast<uint32_t>('C'));

    // A graph whose setup is style B with the graph's data selects B.
    TGraphSetup graph = Styles[1];
    // The style name and the axis title belong to the graph's own data and do not count in the
    // match, so B is still found. The background colour changed further down does count, and then
    // no style fits and the custom choice is shown.
    graph.Style.GraphReprName = "";
    graph.XAxis.Title = "graph's own";
    Model.OpenForGraph(graph, List);
    EXPECT_EQ(Model.SelectedStyle, 1);
    EXPECT_TRUE(Model.UseStyles);
    graph.Look.BackColor = 0x999999;
    Model.OpenForGraph(graph, List);
    EXPECT_EQ(Model.SelectedStyle, -1);
    EXPECT_FALSE(Model.UseStyles);

    // A failure while OK applies is reported and OK still ends.
    std::string message;
    int axis = 0;
    // The box that reports the failure needs an answer; the exception thrown by the callback must
    // not get out of Ok, which returns true all the same.
    Boxes.Answer({platform::IDOK});
    EXPECT_TRUE(Model.Ok(
        List, [](const TGraphSetup&) { throw std::runtime_error("chart"); }, message, axis));
    EXPECT_EQ(Boxes.Texts().back(), "Can not modify the properties of the graph selected !");
    EXPECT_EQ(Boxes.Shown().back().Caption, "Graph properties");
    foundation::UserSettings().DefaultGraphType = 0;
}

} // namespace
} // namespace lu::graphs
