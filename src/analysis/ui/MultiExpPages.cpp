/*
 * Builds two tool pages around one model, a straight line plus decaying exponentials: one page
 * generates such a curve, the other shows or fits it on a selected trace. On both, the parameters
 * live as text in a grid whose row layout is fixed by the helpers below, and a model struct
 * carries the values between that text and the settings. NChanged resizes the grid when N changes,
 * and it has to read the old rows before doing so. A calculation reads the page itself, disables
 * its boxes while it works, writes a result file and has that file shown in the graph. The fit
 * repeats the write and display from callbacks of its loop, so the file follows the values on the
 * page.
 */
#include "analysis/ui/MultiExpPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "analysis/MultiExp.h"
#include "analysis/ResultFiles.h"
#include "analysis/ToolSupport.h"
#include "analysis/ui/CorrosionSimPage.h"
#include "analysis/ui/ParameterGrids.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUtils.h"
#include "foundation/ui/NumEdit.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::analysis {

using foundation::TNumEdit;
using graphs::IAnalysisGraph;
using graphs::IAnalysisTrace;
using platform::FromWin1252;
using platform::ToWin1252;

namespace {

// Both grids share the same rows, but the fit's has a tick column in front of the values, so value
// and unit sit one column further right there.
constexpr int kMesValueColumn = 1, kMesUnitColumn = 2;
constexpr int kMefSelColumn = 1, kMefValueColumn = 2, kMefUnitColumn = 3;
// A start from the automatic estimate gets one pass more than a start from the page's values.
constexpr int kMefPasses = 2, kMefEstimatedPasses = 3;
// Handed to WaitProcessingMessages after a display of a running minimization, so that a click on
// Stop can get through.
constexpr uint32_t kMefWaitMs = 100;
// The order here is the order of the items in both unit boxes. The boxes are read back by title
// and not by index, so reordering does not change what stored settings mean. The constructor
// indexes the name table with these ids unchecked, so each one must lie within it.
const int kMesVarIds[] = {4,  6,  9,  27, 79, 8,  66,  67,  68,  13,  14, 70,  74,  69,
                          80, 32, 37, 38, 36, 35, 119, 120, 121, 122, 78, 169, 170, 171};

// MesWriteValues and MesReadValues must both format through this function: the reader recognizes
// an untouched cell by comparing its text with the one produced here.
std::string MesSignificant(double v) {
    return foundation::FormatSignificant(v, 4, false);
}

// With digits at 0 the edit takes whole numbers, because ValueReal is then false; the N and point
// count fields rely on this.
TNumEdit* MesNumEdit(QWidget* parent, const char* name, int digits, double min, double max) {
    auto* edit = new TNumEdit(parent);
    edit->setObjectName(name);
    edit->ValueReal = digits > 0;
    edit->SetValueDigits(static_cast<uint8_t>(digits));
    edit->SetMaxValue(max);
    edit->SetMinValue(min);
    return edit;
}

// The row of N: its edit between a "-" and a "+" button, which step it by one within its limits (a beep
// past them). The buttons go into dec and inc.
QWidget* MesCountRow(QWidget* parent, TNumEdit* edit, const char* decName, const char* incName,
                     QToolButton*& dec, QToolButton*& inc) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    dec = new QToolButton(row);
    dec->setObjectName(decName);
    dec->setText("-");
    inc = new QToolButton(row);
    inc->setObjectName(incName);
    inc->setText("+");
    edit->setParent(row);
    layout->addWidget(dec);
    layout->addWidget(edit);
    layout->addWidget(inc);
    // The edit is the context object of both connections, so they end with it. With N at its
    // maximum, "+" computes a value one above the limit, beeps and leaves the edit as it was.
    for (auto [button, step] : {std::pair{dec, -1}, std::pair{inc, 1}})
        QObject::connect(button, &QToolButton::clicked, edit, [edit, step] {
            const double value = edit->Value() + step;
            if (value < edit->MinValue() || value > edit->MaxValue())
                platform::MessageBoxes().Beep(platform::EBeepKind::Default);
            else
                edit->SetValue(value);
        });
    return row;
}

// Four fixed rows (header, x0, a, b) and two for each exponential: N = 3 gives 2 * 3 + 4 = 10. The
// clamp keeps an N outside the model's range from asking for rows that have no coefficients.
int MesRows(int n) {
    return 2 * std::clamp(n, 0, kMultiExpMaxTerms) + 4;
}

// The exponentials of `n` whose rows the grid has: while N changes the grid still has the rows of the
// N before, and a term it has no rows for keeps the values it was given.
int MesTermsShown(const TParameterGrid* grid, int n) {
    // When N has just gone from 2 to 3, the grid still has 8 rows, so (8 - 4) / 2 = 2 terms are
    // read and the third is left alone.
    return std::clamp(std::min(n, (grid->rowCount() - 4) / 2), 0, kMultiExpMaxTerms);
}

// Row names of a model grid: x0, a, b, then c1, k1, c2, k2...
void MesRowNames(TParameterGrid* grid, int n) {
    // The row count comes first, so that the rows named below exist; lowering N drops the rows of
    // the last terms here.
    grid->setRowCount(MesRows(n));
    grid->SetCellText(1, 0, "x0");
    grid->SetCellText(2, 0, "a");
    grid->SetCellText(3, 0, "b");
    // Term i has its c in row 4 + 2i and its k in row 5 + 2i, so the second term (i = 1) is in
    // rows 6 and 7. The units, values and ticks use the same arithmetic and have to change
    // together with it.
    for (int i = 0; i < std::clamp(n, 0, kMultiExpMaxTerms); ++i) {
        grid->SetCellText(4 + 2 * i, 0, QString("c%1").arg(i + 1));
        grid->SetCellText(5 + 2 * i, 0, QString("k%1").arg(i + 1));
    }
}

// The units follow from the formula: b and the c values are in units of y, the slope a in y per x,
// and the k values in 1/x, because the exponent k (x - x0) must have no unit.
void MesUnits(TParameterGrid* grid, int n, int column, const std::string& xUnit, const std::string& yUnit) {
    grid->SetCellText(1, column, FromWin1252(xUnit));
    grid->SetCellText(2, column, FromWin1252(datafiles::DivideUnitText(yUnit, xUnit)));
    grid->SetCellText(3, column, FromWin1252(yUnit));
    for (int i = 0; i < std::clamp(n, 0, kMultiExpMaxTerms); ++i) {
        grid->SetCellText(4 + 2 * i, column, FromWin1252(yUnit));
        grid->SetCellText(5 + 2 * i, column, FromWin1252(datafiles::InverseUnitText(xUnit)));
    }
}

// The name of a variable id of the unit lists (empty for an id beyond the tables).
std::string MesVarName(int id) {
    return id >= 0 && id <= kMultiExpMaxVarId ? datafiles::VarCatalogue().VAR_NAME[static_cast<size_t>(id)]
                                              : std::string();
}

// The fit passes in the variable ids of the trace, which need not be among those offered in the
// unit boxes, hence the range check before the table is indexed.
std::string MesVarUnit(int id) {
    return id >= 0 && id <= kMultiExpMaxVarId ? datafiles::VarCatalogue().VAR_UNIT[static_cast<size_t>(id)]
                                              : std::string();
}

// Values of the grid's rows: x0, a, b, c1, k1, ...
void MesWriteValues(TParameterGrid* grid, int column, const TMultiExpModel& m, bool withX0) {
    // The fit's displays pass false here: x0 is not changed by the fit, and its cell keeps the
    // text written from the first selected point.
    if (withX0) grid->SetCellText(1, column, FromWin1252(MesSignificant(m.x0)));
    grid->SetCellText(2, column, FromWin1252(MesSignificant(m.a)));
    grid->SetCellText(3, column, FromWin1252(MesSignificant(m.b)));
    // The rows written depend on m.N and not on the size of the grid, so MesRowNames must have
    // been called with the same N before.
    for (int i = 0; i < std::clamp(m.N, 0, kMultiExpMaxTerms); ++i) {
        grid->SetCellText(4 + 2 * i, column, FromWin1252(MesSignificant(m.c[static_cast<size_t>(i)])));
        grid->SetCellText(5 + 2 * i, column, FromWin1252(MesSignificant(m.k[static_cast<size_t>(i)])));
    }
}

// The values of the grid's rows into the model, which holds those the grid was given: a cell that still
// shows its value with the grid's significant digits keeps it as it was, and a term the grid has no rows
// for keeps its values.
void MesReadValues(const TParameterGrid* grid, int column, TMultiExpModel& m) {
    auto read = [&](int row, float& value) {
        const std::string text = ToWin1252(grid->CellText(row, column));
        // A value of 0.123456 is shown as 0.1235. Parsing that text back would replace the stored
        // float by the rounded one each time the page is read, so only a text that differs from
        // the shown form is converted.
        if (text != MesSignificant(value)) value = static_cast<float>(foundation::StrToFloatOrZero(text));
    };
    read(1, m.x0);
    read(2, m.a);
    read(3, m.b);
    for (int i = 0; i < MesTermsShown(grid, m.N); ++i) {
        read(4 + 2 * i, m.c[static_cast<size_t>(i)]);
        read(5 + 2 * i, m.k[static_cast<size_t>(i)]);
    }
}

// The grid's parameter rows in the order of the results text: x0, a, b, then c1, k1, c2, k2...
std::vector<int> MesTextRows(const TParameterGrid* grid, int n) {
    std::vector<int> rows;
    // Row 0 is the header and is skipped. For N = 2 the rows are 1 to 7, or fewer if the grid has
    // not been resized to N yet.
    for (int row = 1; row < MesRows(n) && row < grid->rowCount(); ++row)
        rows.push_back(row);
    return rows;
}

std::string MesCell(const TParameterGrid* grid, int row, int column) {
    return ToWin1252(grid->CellText(row, column));
}

} // namespace

// ---- simulation ------------------------------------------------------------------------------------

TMultiExpSimPage::TMultiExpSimPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolMultiExpSim, parent) {
    gbParam_MES = new QGroupBox("Parameters", this);
    gbParam_MES->setObjectName("gbParam_MES");
    auto* params = new QFormLayout(gbParam_MES);
    neN_MES = MesNumEdit(gbParam_MES, "neN_MES", 0, 0, kMultiExpMaxTerms);
    params->addRow("N =",
                   MesCountRow(gbParam_MES, neN_MES, "sbDecN_MES", "sbIncN_MES", sbDecN_MES, sbIncN_MES));
    // One term's worth of rows is only a starting size; SetMesSettings at the end of the
    // constructor resizes the grid to the N of the default settings.
    GridParam_MES = new TParameterGrid(EParamGrid::MultiExpSim, MesRows(1), 3, gbParam_MES);
    const char* headers[] = {"param.", "value", "unit"};
    for (int c = 0; c < 3; ++c)
        GridParam_MES->SetCellText(0, c, headers[c]);
    const int widths[] = {40, 76, 64};
    for (int c = 0; c < 3; ++c)
        GridParam_MES->setColumnWidth(c, widths[c]);
    GridParam_MES->setMinimumHeight(8 * 24);
    params->addRow(GridParam_MES);
    auto* formula = new QLabel(QString::fromUtf8("y = a (x − x0) + b + Σ cj exp(−kj (x − x0))"), gbParam_MES);
    formula->setObjectName("imgMultiExp_MES");
    params->addRow(formula);
    Layout->addWidget(gbParam_MES);

    gbOutput_MES = new QGroupBox("Output", this);
    gbOutput_MES->setObjectName("gbOutput_MES");
    auto* output = new QFormLayout(gbOutput_MES);
    cbUnitX_MES = new QComboBox(gbOutput_MES);
    cbUnitX_MES->setObjectName("cbUnitX_MES");
    cbUnitY_MES = new QComboBox(gbOutput_MES);
    cbUnitY_MES->setObjectName("cbUnitY_MES");
    // Both boxes get the same list, so a variable can be chosen for either axis.
    for (int id : kMesVarIds) {
        cbUnitX_MES->addItem(FromWin1252(datafiles::VarCatalogue().VAR_NAME[static_cast<size_t>(id)]));
        cbUnitY_MES->addItem(FromWin1252(datafiles::VarCatalogue().VAR_NAME[static_cast<size_t>(id)]));
    }
    output->addRow("X :", cbUnitX_MES);
    output->addRow("Y :", cbUnitY_MES);
    neXmin_MES = MesNumEdit(gbOutput_MES, "neXmin_MES", 3, -1e12, 1e12);
    neXmax_MES = MesNumEdit(gbOutput_MES, "neXmax_MES", 3, -1e12, 1e12);
    neNbPts_MES = MesNumEdit(gbOutput_MES, "neNbPts_MES", 0, 0, 1e7);
    output->addRow("X min :", neXmin_MES);
    output->addRow("X max :", neXmax_MES);
    output->addRow("points :", neNbPts_MES);
    Layout->addWidget(gbOutput_MES);

    gbNoise_MES = new QGroupBox("Noise", this);
    gbNoise_MES->setObjectName("gbNoise_MES");
    auto* noise = new QFormLayout(gbNoise_MES);
    cbAddNoise_MES = new QCheckBox("add noise", gbNoise_MES);
    cbAddNoise_MES->setObjectName("cbAddNoise_MES");
    noise->addRow(cbAddNoise_MES);
    ne_NoiseLevel_MES = MesNumEdit(gbNoise_MES, "ne_NoiseLevel_MES", 3, -1e12, 1e12);
    lNoiseLevelUnit_MES = new QLabel(gbNoise_MES);
    lNoiseLevelUnit_MES->setObjectName("lNoiseLevelUnit_MES");
    noise->addRow(ne_NoiseLevel_MES, lNoiseLevelUnit_MES);
    Layout->addWidget(gbNoise_MES);
    Layout->addStretch(1);

    neN_MES->OnChange = [this](TNumEdit&) { NChanged(); };
    // QComboBox::activated is sent for a choice made by the user and not for setCurrentText, which
    // is why SetMesSettings calls UpdateMesUnits itself.
    connect(cbUnitX_MES, &QComboBox::activated, this, [this] { UpdateMesUnits(); });
    connect(cbUnitY_MES, &QComboBox::activated, this, [this] { UpdateMesUnits(); });
    // Comes last because it writes to nearly all the widgets made above, and it also gives the
    // grid its row names and units.
    SetMesSettings(TMultiExpSimSettings{});
}

void TMultiExpSimPage::NChanged() {
    // A term added comes with the model's first values.
    TMultiExpSimSettings s;
    // The settings start from the defaults and the grid still has its old rows, so going from N =
    // 2 to 3 leaves c3 and k3 at their defaults. This has to run before MesRowNames resizes the
    // grid. A term dropped by lowering N is not remembered: raising N again brings back the
    // defaults.
    GetMesSettings(s, true);
    MesRowNames(GridParam_MES, s.N);
    MesWriteValues(GridParam_MES, kMesValueColumn, MultiExpModelOf(s), true);
    UpdateMesUnits();
}

void TMultiExpSimPage::UpdateMesUnits() {
    TMultiExpSimSettings s;
    // Only the two units are read here, so s.N keeps its default; the number of rows is therefore
    // taken from the edit below.
    GetMesSettings(s, false);
    lNoiseLevelUnit_MES->setText(FromWin1252(datafiles::VarTitleUnit(ToWin1252(cbUnitY_MES->currentText()))));
    MesUnits(GridParam_MES, static_cast<int>(std::lround(neN_MES->Value())), kMesUnitColumn,
             MesVarUnit(s.XUnit), MesVarUnit(s.YUnit));
}

void TMultiExpSimPage::SetMesSettings(const TMultiExpSimSettings& settings) {
    TMultiExpSimSettings s = settings;
    // Works on a copy, because the units may be changed here while the caller's settings must stay
    // as they are.
    ClampMultiExpUnits(s);
    neN_MES->SetValueNoBeep(s.N);
    // Rows first, then values: MesWriteValues fills the rows of all N terms and expects them to be
    // there.
    MesRowNames(GridParam_MES, s.N);
    MesWriteValues(GridParam_MES, kMesValueColumn, MultiExpModelOf(s), true);
    // The box is not editable, so a name missing from its list leaves the current choice
    // unchanged.
    cbUnitX_MES->setCurrentText(FromWin1252(MesVarName(s.XUnit)));
    cbUnitY_MES->setCurrentText(FromWin1252(MesVarName(s.YUnit)));
    neXmin_MES->SetValueNoBeep(s.Xmin);
    neXmax_MES->SetValueNoBeep(s.Xmax);
    neNbPts_MES->SetValueNoBeep(s.NbPts);
    cbAddNoise_MES->setChecked(s.AddNoise);
    ne_NoiseLevel_MES->SetValueNoBeep(s.NoiseLevel);
    UpdateMesUnits();
}

// With full false only XUnit and YUnit are written and the other fields of s stay as the caller
// had them. With full true, s also supplies the values that untouched cells are compared with, so
// it should come in holding what the grid was last given.
void TMultiExpSimPage::GetMesSettings(TMultiExpSimSettings& s, bool full) const {
    if (full) {
        // N goes in before the model is built from s, since the model's N decides how many terms
        // MesReadValues takes from the grid.
        s.N = static_cast<int32_t>(std::lround(neN_MES->Value()));
        TMultiExpModel m = MultiExpModelOf(s);
        MesReadValues(GridParam_MES, kMesValueColumn, m);
        s.a = m.a;
        s.b = m.b;
        s.c = m.c;
        s.k = m.k;
        s.x0 = m.x0;
    }
    // A title that is not found, reported as a negative id, becomes id 0, so later table lookups
    // do not get a negative index.
    s.XUnit = std::max(datafiles::FindVarIdByTitle(ToWin1252(cbUnitX_MES->currentText())), 0);
    s.YUnit = std::max(datafiles::FindVarIdByTitle(ToWin1252(cbUnitY_MES->currentText())), 0);
    if (full) {
        s.Xmin = static_cast<float>(neXmin_MES->Value());
        s.Xmax = static_cast<float>(neXmax_MES->Value());
        s.NbPts = static_cast<int32_t>(std::lround(neNbPts_MES->Value()));
        s.AddNoise = cbAddNoise_MES->isChecked();
        s.NoiseLevel = static_cast<float>(ne_NoiseLevel_MES->Value());
    }
}

bool TMultiExpSimPage::StoreSettings() {
    // Reading into the stored settings, and not into fresh ones, lets cells the user has not
    // touched keep their full precision. The values are not checked here; Calculate does that.
    GetMesSettings(Session.Settings.MultiExpSim, true);
    return true;
}

void TMultiExpSimPage::LoadSettings() {
    SetMesSettings(Session.Settings.MultiExpSim);
}

// Built from the texts on the page and not from the settings, so it reports what the user sees,
// including edits not stored yet.
TTextLines TMultiExpSimPage::ResultsText(const std::string& date) const {
    TTextLines list{ResultsHeader("Multi-exponential simulation", date), "parameters:"};
    list.push_back("   N : " + neN_MES->Text());
    const int n = static_cast<int>(std::lround(neN_MES->Value()));
    for (int row : MesTextRows(GridParam_MES, n))
        list.push_back("   " + MesCell(GridParam_MES, row, 0) + " : " +
                       MesCell(GridParam_MES, row, kMesValueColumn) + " " +
                       MesCell(GridParam_MES, row, kMesUnitColumn));
    list.push_back("ouput:");
    list.push_back("   X axis : " + ToWin1252(cbUnitX_MES->currentText()));
    list.push_back("   Y axis : " + ToWin1252(cbUnitY_MES->currentText()));
    list.push_back("   X min : " + neXmin_MES->Text());
    list.push_back("   X max : " + neXmax_MES->Text());
    list.push_back("   NbPts : " + neNbPts_MES->Text());
    list.push_back("noise:");
    list.push_back(std::string("   add noise : ") + (cbAddNoise_MES->isChecked() ? "x" : " "));
    list.push_back("   noise level : " + ne_NoiseLevel_MES->Text() + " " + LabelText(lNoiseLevelUnit_MES));
    list.emplace_back();
    return list;
}

// The steps are: read and check the page, make the X grid, compute the model over it with optional
// noise, write the file, show it. Returns false if a step refuses or throws, and the autoCalc flag
// makes no difference.
bool TMultiExpSimPage::Calculate(TTeeAnalysisFrm& window, IAnalysisGraph* graph, IAnalysisTrace* trace,
                                 bool) {
    window.EnableButtons(false, Tool());
    for (QGroupBox* box : {gbParam_MES, gbOutput_MES, gbNoise_MES})
        foundation::EnableControlTree(box, false);
    // Undoes the disabling above on every way out, early returns included. It is declared outside
    // the try block, so an error message from the catch is closed before the controls come back.
    struct TRestore {
        TMultiExpSimPage* Page;
        TTeeAnalysisFrm& Window;
        ~TRestore() {
            Window.EnableButtons(true, Page->Tool());
            for (QGroupBox* box : {Page->gbParam_MES, Page->gbOutput_MES, Page->gbNoise_MES})
                foundation::EnableControlTree(box, true);
        }
    } restore{this, window};
    try {
        // Only the graph is required; the trace is passed on without a check, whereas the fit
        // refuses to start without one.
        if (!graph) throw std::runtime_error("No graph selected");
        graph->ClearCursorsAndTools();
        TMultiExpSimSettings s;
        GetMesSettings(s, true);
        // The check answers with the reason for refusing, or with an empty text. Throwing it sends
        // it through the same message box as the other errors, which adds the " !". Traces are
        // removed only after this point, so refused settings leave them in the graph.
        const std::string refusal = CheckMultiExpSim(s);
        if (!refusal.empty()) throw std::runtime_error(refusal);
        RemoveIncompatibleTraces(graph, trace, {s.XUnit}, {s.YUnit});
        graphs::TTraceValueDynArray points;
        MakeMesGrid(s, points);
        // A null generator means no noise.
        TRandomGenerator* noise = nullptr;
        if (s.AddNoise) {
            // A fixed seed restarts the generator at each run, so the same settings give the same
            // noise again; without one the generator is reseeded and runs differ.
            if (NoiseSeed)
                Generator.Seed(*NoiseSeed);
            else
                Generator.Reseed();
            noise = &Generator;
        }
        MultiExpModel(MultiExpModelOf(s), noise, points, s.NoiseLevel);
        const std::string fileName = SimulatedFileName(foundation::kToolMultiExpSim);
        // The two columns must be in the order of the variable ids given to WriteResultFile, X
        // before Y.
        std::vector<std::vector<double>> columns(2);
        for (const graphs::TTraceValue& p : points) {
            columns[0].push_back(p.X);
            columns[1].push_back(p.Y);
        }
        // The last argument asks for the overwrite question unless this tool is set to overwrite
        // without asking. The file is recorded as the last result only once it has been written.
        if (!WriteResultFile(fileName, {s.XUnit, s.YUnit}, columns,
                             !OverwritesWithoutAsking(foundation::kToolMultiExpSim)))
            return false;
        Session.Results.LastResultFile = fileName;
        ShowWrittenFile(Session.Targets(), graph, fileName, trace, s.XUnit, s.YUnit, true);
        return true;
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string(e.what()) + " !", kMultiExpSimCaption);
        return false;
    }
}

// ---- fit -------------------------------------------------------------------------------------------

TMultiExpFitPage::TMultiExpFitPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolMultiExpFit, parent) {
    Selection = AddSelectionBox("MEF");
    auto* params = gbParam_MEF = new QGroupBox("Parameters", this);
    params->setObjectName("gbParam_MEF");
    auto* form = new QFormLayout(params);
    neN_MEF = MesNumEdit(params, "neN_MEF", 0, 0, kMultiExpMaxTerms);
    form->addRow("N =", MesCountRow(params, neN_MEF, "sbDecN_MEF", "sbIncN_MEF", sbDecN_MEF, sbIncN_MEF));
    GridParam_MEF = new TParameterGrid(EParamGrid::MultiExpFit, MesRows(1), 4, params);
    const char* headers[] = {"param.", "sel.", "value", "unit"};
    for (int c = 0; c < 4; ++c)
        GridParam_MEF->SetCellText(0, c, headers[c]);
    const int widths[] = {40, 18, 76, 61};
    for (int c = 0; c < 4; ++c)
        GridParam_MEF->setColumnWidth(c, widths[c]);
    GridParam_MEF->setMinimumHeight(8 * 24);
    form->addRow(GridParam_MEF);
    Layout->addWidget(params);
    gb_Fit_MEF = new QGroupBox("Fit", this);
    gb_Fit_MEF->setObjectName("gb_Fit_MEF");
    auto* fit = new QFormLayout(gb_Fit_MEF);
    cmboInitMethod_MEF = new QComboBox(gb_Fit_MEF);
    cmboInitMethod_MEF->setObjectName("cmboInitMethod_MEF");
    // The item order is the meaning of InitOpt: index 1 is tested as the automatic estimate when a
    // minimization starts, so new entries belong at the end.
    cmboInitMethod_MEF->addItems({"Start from current parameters", "Auto estimate"});
    fit->addRow(cmboInitMethod_MEF);
    auto* calc = new QPushButton("Calculate", gb_Fit_MEF);
    calc->setObjectName("bCalculate_MEF");
    fit->addRow(calc);
    Layout->addWidget(gb_Fit_MEF);
    lChi2_MEF = AddValueRow("Chi2 =", "lChi2_MEF", kNotComputed);
    lChiN_MEF = AddValueRow("Chi / sqrt(N) =", "lChiN_MEF", kNotComputed);
    lNbIt_MEF = AddValueRow("iterations =", "lNbIt_MEF", kNotComputed);
    Layout->addStretch(1);
    neN_MEF->OnChange = [this](TNumEdit&) { NChanged(); };
    // The button goes through the shared AnalysisCalculate, since this page's own Calculate needs
    // a window, graph and trace as arguments.
    connect(calc, &QPushButton::clicked, this, [] { AnalysisCalculate(false); });
    SetMefSettings(TMultiExpFitSettings{}, true);
}

void TMultiExpFitPage::NChanged() {
    // A term added comes ticked, with the model's first values: a term the page shows is fitted.
    TMultiExpFitSettings s;
    // Must come before SetMefSettings resizes the grid: GetMefSettings reads only the terms that
    // still have rows, and the others keep the defaults of s.
    GetMefSettings(s);
    // The unit cells of added rows are not filled here: they depend on the variables of the trace
    // and are written by the next calculation.
    SetMefSettings(s, true);
}

// With full true the whole page is filled. With full false, as used by the displays of a run, only
// N and the values of a, b, c and k are written, so the ticks, the start method and x0 stay as
// they are.
void TMultiExpFitPage::SetMefSettings(const TMultiExpFitSettings& s, bool full) {
    neN_MEF->SetValueNoBeep(s.N);
    MesRowNames(GridParam_MEF, s.N);
    if (full) {
        // x0 is not a fitted parameter: its tick is written as "0" and GetMefSettings does not
        // read it.
        GridParam_MEF->SetCellText(1, kMefSelColumn, "0");
        GridParam_MEF->SetCellText(2, kMefSelColumn, s.sel_a ? "1" : "0");
        GridParam_MEF->SetCellText(3, kMefSelColumn, s.sel_b ? "1" : "0");
        for (int i = 0; i < std::clamp(s.N, 0, kMultiExpMaxTerms); ++i) {
            GridParam_MEF->SetCellText(4 + 2 * i, kMefSelColumn, s.sel_c[static_cast<size_t>(i)] ? "1" : "0");
            GridParam_MEF->SetCellText(5 + 2 * i, kMefSelColumn, s.sel_k[static_cast<size_t>(i)] ? "1" : "0");
        }
        // The box has two entries, so a stored index outside 0 to 1 is brought to the nearer one.
        cmboInitMethod_MEF->setCurrentIndex(std::clamp(s.InitOpt, 0, 1));
    }
    MesWriteValues(GridParam_MEF, kMefValueColumn, MultiExpModelOf(s), full);
}

void TMultiExpFitPage::GetMefSettings(TMultiExpFitSettings& s) const {
    s.N = static_cast<int32_t>(std::lround(neN_MEF->Value()));
    auto sel = [&](int row) { return GridParam_MEF->CellText(row, kMefSelColumn) == "1"; };
    s.sel_a = sel(2);
    s.sel_b = sel(3);
    // Ticks of terms without rows stay as they are in s, in the same way as MesReadValues leaves
    // their values.
    for (int i = 0; i < MesTermsShown(GridParam_MEF, s.N); ++i) {
        s.sel_c[static_cast<size_t>(i)] = sel(4 + 2 * i);
        s.sel_k[static_cast<size_t>(i)] = sel(5 + 2 * i);
    }
    // The model built from s gives the values that the cells are compared with, so s should
    // already hold what the grid was given; StoreMultiExpModel then puts the result back.
    TMultiExpModel m = MultiExpModelOf(s);
    MesReadValues(GridParam_MEF, kMefValueColumn, m);
    StoreMultiExpModel(m, s);
    s.InitOpt = cmboInitMethod_MEF->currentIndex();
}

bool TMultiExpFitPage::StoreSettings() {
    GetMefSettings(Session.Settings.MultiExpFit);
    return true;
}

void TMultiExpFitPage::LoadSettings() {
    SetMefSettings(Session.Settings.MultiExpFit, true);
}

TTextLines TMultiExpFitPage::ResultsText(const std::string& date) const {
    TTextLines list{ResultsHeader("Multi-exponential fit", date)};
    AddSelectionLines(Selection.Texts(), true, false, false, list);
    list.push_back("parameters:");
    list.push_back("   N : " + neN_MEF->Text());
    const int n = static_cast<int>(std::lround(neN_MEF->Value()));
    // A ticked row showing 1.5 for a gives " x a : 1.5"; without the tick the x is a blank, which
    // keeps the names aligned.
    for (int row : MesTextRows(GridParam_MEF, n))
        list.push_back(std::string(" ") + (MesCell(GridParam_MEF, row, kMefSelColumn) == "1" ? "x" : " ") +
                       " " + MesCell(GridParam_MEF, row, 0) + " : " +
                       MesCell(GridParam_MEF, row, kMefValueColumn));
    list.push_back("Fit:");
    list.push_back("   Init : " + ToWin1252(cmboInitMethod_MEF->currentText()));
    list.push_back("   Chi2 : " + LabelText(lChi2_MEF));
    list.push_back("   Chi / sqrt(N) : " + LabelText(lChiN_MEF));
    list.push_back("   iterations : " + LabelText(lNbIt_MEF));
    list.emplace_back();
    return list;
}

bool TMultiExpFitPage::Calculate(TTeeAnalysisFrm& window, IAnalysisGraph* graph, IAnalysisTrace* trace,
                                 bool) {
    return CalculateMultiExpFit(window, graph, trace, false);
}

void TMultiExpFitPage::Minimize(TTeeAnalysisFrm& window, IAnalysisGraph* graph, IAnalysisTrace* trace) {
    CalculateMultiExpFit(window, graph, trace, true);
}

// Shared body of Calculate and Minimize: collect the selected points, read the page, settle the
// result file, then let the loop run through the callbacks set up here. Returns false when the run
// is refused, cancelled or fails, or when the graph goes away. A run ended with Stop still counts
// as true if its file was written and the graph is still there.
bool TMultiExpFitPage::CalculateMultiExpFit(TTeeAnalysisFrm& window, IAnalysisGraph* graph,
                                            IAnalysisTrace* trace, bool minimize) {
    window.EnableButtons(false, Tool());
    // Has to follow EnableButtons, so that Stop is usable while the other buttons are off.
    window.btStop->setEnabled(true);
    // N and the parameters are what the fit works on: neither is edited while it runs.
    for (QGroupBox* box : {gbParam_MEF, gb_Fit_MEF})
        foundation::EnableControlTree(box, false);
    // Restores the controls on every way out, and only after a message from the catch below has
    // been closed.
    struct TRestore {
        TMultiExpFitPage* Page;
        TTeeAnalysisFrm& Window;
        ~TRestore() {
            Window.EnableButtons(true, Page->Tool());
            for (QGroupBox* box : {Page->gbParam_MEF, Page->gb_Fit_MEF})
                foundation::EnableControlTree(box, true);
        }
    } restore{this, window};
    TModelFitPoints points;
    try {
        if (!graph) throw std::runtime_error("No graph selected");
        if (!trace) throw std::runtime_error("No trace selected");
        graph->ClearCursorsAndTools();
        FindResultTrace(Session.Results, graph, trace);
        // The graph may go while a message is shown or the fit lets messages through: the fit then ends
        // as if stopped.
        TFitGraphWatch watch(Session.Stop, graph, trace);
        Session.Results.ResultsSourceFile = trace->DataFileName();
        bool contiguous = false;
        if (!trace->ModelTrace().GetAnalysisPoints(false, points.Measured, contiguous, true)) return false;
        ReloadOriginalData(trace->ModelTrace(), points.Measured);
        // x0 is taken from the first selected point, through the cell: GetMefSettings below reads
        // the shown text back, so a first X of 12.3456 is used as 12.35, the same number the user
        // sees. This must therefore stay before that call.
        if (!points.Measured.empty())
            GridParam_MEF->SetCellText(1, kMefValueColumn,
                                       FromWin1252(MesSignificant(points.Measured.front().X)));
        std::string xUnit, yUnit, ratio, product;
        ShowSelectionInfo(trace, points.Measured, Selection, xUnit, yUnit, ratio, product);
        TMultiExpFitSettings s;
        GetMefSettings(s);
        const graphs::TTraceParams info = trace->GetInfo();
        MesUnits(GridParam_MEF, s.N, kMefUnitColumn, MesVarUnit(info.XVar), MesVarUnit(info.YVar));
        const std::string refusal = CheckMultiExp(s.N, static_cast<int32_t>(points.Measured.size()));
        if (!refusal.empty()) throw std::runtime_error(refusal);
        // The model file: a result of an earlier run is replaced after one question, asked before the fit
        // starts (Cancel ends the tool with the page as it was); the displays of this run then rewrite it.
        const std::string source = datafiles::GetFileOrigName(trace->FileRecord());
        std::string name;
        // The order of the conditions matters: the name is made first, then the question about
        // that name may be asked, and since the graph can go while the question is open, the watch
        // is consulted last.
        if (!MakeResultFileName(source, foundation::kToolMultiExpFit, info, name, true) ||
            !MayWriteResultFile(name, !OverwritesWithoutAsking(foundation::kToolMultiExpFit)) ||
            !watch.StillShown())
            return false;
        TModelFitLoop loop;
        loop.Minimize = minimize;
        loop.Passes = minimize ? kMefPasses : 1;
        if (minimize) {
            // Clears a stop request left from an earlier run, which would otherwise end this one
            // at once.
            Session.Stop.Reset();
            if (s.InitOpt == 1) {
                // If no estimate can be made, the user is told and the fit goes on with the normal
                // number of passes.
                if (AutoEstimateMultiExp(points.Measured, s)) {
                    loop.Passes = kMefEstimatedPasses;
                    loop.ShowFirst = true;
                } else {
                    foundation::MsgBoxW(kMultiExpEstimateRefusal, foundation::kProductCaption);
                    if (!watch.StillShown()) return false;
                }
            }
        }
        points.CopyPointsX();
        // Holds the simplex between calls of Step, so it lives outside the lambda; a second start
        // replaces it with a fresh one.
        TModelSimplexRun run;
        QElapsedTimer clock;
        clock.start();
        loop.Clock = [&clock] { return clock.elapsed(); };
        loop.Stop = [this] { return Session.Stop.StopRequested(); };
        double lastChi = 0;
        // Model and Step both leave their result in lastChi, which is where Show takes the value
        // it displays.
        loop.Model = [&](double& chi) { chi = lastChi = MefChiSquare(s, points); };
        loop.Step = [&](bool init, int32_t budget, double& chi, double& spread, int32_t& evaluations) {
            RunMefSimplex(s, points, run, budget, loop.Ftol, init, chi, spread, evaluations);
            lastChi = chi;
        };
        // Show has no return value, so a failed write is recorded here and a stop is requested to
        // end the loop.
        bool failed = false;
        std::string failure; // told once the run has ended
        loop.Show = [&](bool minimizing, int32_t evaluations) {
            if (watch.Gone()) return;
            const size_t n = std::min(points.Measured.size(), points.Simulated.size());
            lChi2_MEF->setText(FromWin1252(MesSignificant(lastChi)));
            // The N of this label is the number of points, not of exponentials: a Chi2 of 50 over
            // 200 points gives sqrt(50 / 200) = 0.5. Without points it shows 0 and avoids the
            // division.
            lChiN_MEF->setText(
                FromWin1252(MesSignificant(n ? std::sqrt(lastChi / static_cast<double>(n)) : 0)));
            SetMefSettings(s, false);
            lNbIt_MEF->setText(minimizing ? QString::number(evaluations) : QString(kNotComputed));
            std::vector<std::vector<double>> columns(2);
            for (const graphs::TTraceValue& p : points.Simulated) {
                columns[0].push_back(p.X);
                columns[1].push_back(p.Y);
            }
            if (!WriteResultFile(name, {info.XVar, info.YVar}, columns, false, &failure)) {
                failed = true;
                Session.Stop.RequestStop();
                return;
            }
            if (!watch.StillShown()) return;
            Session.Results.LastResultSource = source;
            Session.Results.LastResultFile = name;
            ShowWrittenFile(Session.Targets(), graph, name, trace, info.XVar, info.YVar, false);
            // Selecting from the first to the last index is right only for a contiguous selection;
            // otherwise it would also take in points between them that were left out of the fit.
            if (contiguous && !points.Measured.empty())
                trace->ModelTrace().SelectRange(points.Measured.front().TraceIndex,
                                                points.Measured.back().TraceIndex);
            trace->ModelTrace().SetSelected(true);
            // The chart shows the straight line of the values shown, not those of the displays before.
            graph->ClearFitLines();
            // The line a (x - x0) + b is passed as slope and intercept: with a = 2, b = 5 and x0 =
            // 3 the intercept is 5 - 2 * 3 = -1, and at x = 3 the line is back at 5.
            if (!points.Measured.empty())
                graph->DrawFitLine(trace, false, s.a, s.b - s.a * s.x0, points.Measured.back().X,
                                   points.Measured.front().X, false);
            if (minimizing) foundation::WaitProcessingMessages(kMefWaitMs);
            if (OnDisplay) OnDisplay();
            watch.StillShown();
        };
        // A result file that could not be written ends the run, and is told once it has ended.
        const auto tellFailure = [&] {
            if (failed && !failure.empty()) foundation::MsgBoxError(failure + " !");
            return !failed && !watch.Gone();
        };
        // Calculate needs one pass without minimization, and the lines below apply to Minimize
        // alone.
        if (!minimize) {
            loop.Run();
            return tellFailure();
        }
        // Taken before the run, because s is overwritten by the fit.
        const std::string held = MultiExpHeldTermsNote(s);
        // A second start from the automatic estimate (unless the first was it); the deeper end is kept, with
        // the evaluations of its own run.
        std::vector<std::pair<TMultiExpFitSettings, int32_t>> ends;
        const std::string note = MinimizeMultiExp(points.Measured, s, [&](TMultiExpFitSettings& from) {
            // True from the second start on. Infinity as its Chi2 makes a start that was skipped
            // lose against the end already found.
            if (!ends.empty()) {
                // Stopped: the values shown last stay.
                if (Session.Stop.StopRequested()) return std::numeric_limits<double>::infinity();
                loop.Passes = kMefEstimatedPasses;
                loop.ShowFirst = true;
                run = TModelSimplexRun();
            }
            // The loop's callbacks work on s, so the start is copied into it and the end copied
            // back out through from; the returned Chi2 is what the two ends are compared by.
            s = from;
            const int32_t evaluations = loop.Run();
            from = s;
            ends.emplace_back(s, evaluations);
            return MefChiSquare(s, points);
        });
        int32_t lastEvaluations = 0;
        // Finds the run whose end was kept, so that the count shown belongs to the values shown
        // and not to the last run made.
        for (const auto& [end, evaluations] : ends)
            if (SameMultiExpStart(end, s)) lastEvaluations = evaluations;
        // After a stop the last display is left standing, so the final one below is skipped.
        if (failed || watch.Gone() || Session.Stop.StopRequested()) return tellFailure();
        // s now holds the kept end, but lastChi may still be that of the other run, so it is
        // computed again before the display.
        loop.Model(lastChi);
        loop.Show(true, lastEvaluations);
        if (failed) return tellFailure();
        // The line break goes in only when both notes have text; with one of them empty, the sum
        // is just the other.
        const std::string notes = held.empty() || note.empty() ? held + note : held + "\r\n" + note;
        if (!notes.empty() && watch.StillShown()) foundation::MsgBoxW(notes, foundation::kProductCaption);
        // Checked again because the graph can go while the last display or the message lets events
        // through.
        return !failed && !watch.Gone();
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string(e.what()) + " !", kMultiExpFitCaption);
        return false;
    }
}

} // namespace lu::analysis
