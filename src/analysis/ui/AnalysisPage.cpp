/*
 * Holds the common base of the analysis tool pages and the helpers that build their rows,
 * selection box and frequency grid. A page gets a vertical layout in its constructor, and the Add
 * functions append to it in the order they are called, returning the labels so that the caller can
 * fill them later. TSelectionLabels reads those labels back as text or resets them together.
 * GraphStillShows and TFitGraphWatch let a running fit notice that its graph or trace has gone and
 * ask it to stop.
 */
#include "analysis/ui/AnalysisPage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "analysis/AnalysisTools.h"
#include "foundation/LuUnits.h"
#include "foundation/ui/LuUtilsUi.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

// A label that was not created counts as an empty text, so Texts can be called on a partly filled
// set.
std::string LabelText(const QLabel* label) {
    return label ? platform::ToWin1252(label->text()) : std::string();
}

// ---- selection labels ------------------------------------------------------------------------------

TSelectionTexts TSelectionLabels::Texts() const {
    TSelectionTexts t;
    t.Trace = LabelText(TraceName);
    t.FirstIndex = LabelText(Cursor1Index);
    t.FirstX = LabelText(Cursor1X);
    t.FirstY = LabelText(Cursor1Y);
    t.LastIndex = LabelText(Cursor2Index);
    t.LastX = LabelText(Cursor2X);
    t.LastY = LabelText(Cursor2Y);
    t.Count = LabelText(NbPts);
    return t;
}

void TSelectionLabels::Clear(const QString& text) {
    // Pages may leave some labels out, so null entries are skipped.
    for (QLabel* l : {TraceName, Cursor1Index, Cursor1X, Cursor1Y, Cursor2Index, Cursor2X, Cursor2Y, NbPts})
        if (l) l->setText(text);
}

// The graph is looked up through its reference first, because the trace can be searched for only
// in a graph that exists and is not closing. A null trace asks about the graph alone.
bool GraphStillShows(const graphs::TAnalysisGraphRef& graph, const graphs::IAnalysisTrace* trace) {
    graphs::IAnalysisGraph* g = graph.Get();
    if (!g || g->Closing()) return false;
    return !trace || g->TraceIndexOf(trace) >= 0;
}

TFitGraphWatch::TFitGraphWatch(TStopToken& stop, graphs::IAnalysisGraph* graph,
                               const graphs::IAnalysisTrace* trace)
    : Stop(stop), Graph(graph), Trace(trace) {}

bool TFitGraphWatch::StillShown() {
    // FGone is set once and not cleared, so a graph that shows the trace again does not revive the
    // fit. It also keeps the stop request from being sent twice.
    if (!FGone && !GraphStillShows(Graph, Trace)) {
        FGone = true;
        Stop.RequestStop();
    }
    return !FGone;
}

// ---- pages -----------------------------------------------------------------------------------------

TAnalysisPage::TAnalysisPage(TAnalysisSession& session, int tool, QWidget* parent)
    : QWidget(parent), Session(session), ToolNumber(tool) {
    // The object name carries the tool number, for instance "Page5" for tool 5, so a page can be
    // found by name.
    setObjectName(QString("Page%1").arg(tool));
    Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(4, 4, 4, 4);
}

TTextLines TAnalysisPage::ResultsText(const std::string&) const {
    // A page that does not override this reports a single empty line, not an empty list.
    return {std::string()};
}

// The letter has its own label because only it is italic. A null letter leaves that label out, and
// the returned value label belongs to box.
QLabel* AddGreekValueRow(QWidget* box, QVBoxLayout* layout, QChar letter, const char* caption,
                         const QString& name) {
    auto* row = new QHBoxLayout;
    // No spacing, so the letter and the caption read as one word. The gap before the value is
    // added by hand below.
    row->setSpacing(0);
    if (!letter.isNull()) {
        auto* greek = new QLabel(QString(letter), box);
        QFont font = greek->font();
        font.setItalic(true);
        greek->setFont(font);
        row->addWidget(greek);
    }
    row->addWidget(new QLabel(QString::fromLatin1(caption), box));
    row->addSpacing(6);
    auto* value = new QLabel(QString::fromLatin1(kNotComputed), box);
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value, 1);
    layout->addLayout(row);
    return value;
}

// findChildren also goes into nested widgets, so labels inside group boxes are found. The texts
// are tested as they stand at the time of the call.
std::vector<QLabel*> LabelsWithUnitSigns(const QWidget* page) {
    std::vector<QLabel*> labels;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        const QString text = label->text();
        // The micro, square and plus-minus signs count on their own, but a degree sign does so
        // only when a C follows it.
        if (text.contains(QChar(0xB5)) || text.contains(QChar(0xB2)) || text.contains(QChar(0xB1)) ||
            text.contains(QString::fromUtf8("°C")))
            labels.push_back(label);
    }
    return labels;
}

// The caller supplies the three entry widgets and receives a grid without a parent, which it has
// to install in a widget or another layout. The combo boxes are created here and handed back
// through controls.
QGridLayout* BuildFrequencyListGrid(QWidget* parent, QWidget* fi, QWidget* ff, QWidget* n,
                                    const TFrequencyListNames& names, TFrequencyListControls& controls) {
    auto combo = [parent](const char* name, QStringList items) {
        auto* box = new QComboBox(parent);
        box->setObjectName(name);
        box->addItems(items);
        return box;
    };
    controls.UnitFi = combo(names.UnitFi, {});
    controls.UnitFf = combo(names.UnitFf, {});
    for (QComboBox* box : {controls.UnitFi, controls.UnitFf}) {
        // The adapter is needed just while the units are filled in, so it lives for one pass of
        // the loop.
        foundation::TComboBoxAdapter items(box);
        foundation::FillFrequencyUnits(&items, true);
    }
    // Qt selects the first item added to an empty combo box, so "per decade" and "Logarithm" are
    // shown until another choice is made.
    controls.NOption = combo(names.NOption, {"per decade", "from fi to ff"});
    controls.Spacing = combo(names.Spacing, {"Logarithm", "Linear"});
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("fi :", parent), 0, 0);
    grid->addWidget(fi, 0, 1);
    grid->addWidget(controls.UnitFi, 0, 2);
    grid->addWidget(new QLabel("ff :", parent), 1, 0);
    grid->addWidget(ff, 1, 1);
    grid->addWidget(controls.UnitFf, 1, 2);
    grid->addWidget(new QLabel("N :", parent), 2, 0);
    grid->addWidget(n, 2, 1);
    grid->addWidget(controls.NOption, 2, 2);
    grid->addWidget(new QLabel("spacing :", parent), 3, 0);
    grid->addWidget(controls.Spacing, 3, 1, 1, 2);
    return grid;
}

QLabel* TAnalysisPage::AddValueRow(const char* caption, const QString& name, const char* initial) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromLatin1(caption), this));
    auto* value = new QLabel(QString::fromLatin1(initial), this);
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value, 1);
    Layout->addLayout(row);
    return value;
}

TSelectionLabels TAnalysisPage::AddSelectionBox(const QString& suffix, const TSelectionCaptions& captions) {
    TSelectionLabels s;
    auto* box = new QGroupBox("selection", this);
    auto* grid = new QFormLayout(box);
    // Rows appear in the order of these calls. The suffix ends each object name, as in "lbNbPts_"
    // plus suffix, which keeps several selection boxes apart.
    auto add = [&](const char* caption, const char* name) {
        auto* l = new QLabel(kNotComputed, box);
        l->setObjectName(QString::fromLatin1(name) + "_" + suffix);
        grid->addRow(QString::fromLatin1(caption), l);
        return l;
    };
    s.TraceName = add(captions.Trace, "lbTraceName");
    s.Cursor1Index = add(captions.From, "lbCursor1Index");
    s.Cursor1X = add("   X :", "lbCursor1X");
    s.Cursor1Y = add("   Y :", "lbCursor1Y");
    s.Cursor2Index = add(captions.To, "lbCursor2Index");
    s.Cursor2X = add("   X :", "lbCursor2X");
    s.Cursor2Y = add("   Y :", "lbCursor2Y");
    s.NbPts = add(captions.Total, "lbNbPts");
    Layout->addWidget(box);
    return s;
}

bool TAnalysisPage::Calculate(TTeeAnalysisFrm&, graphs::IAnalysisGraph*, graphs::IAnalysisTrace*, bool) {
    // A page without its own calculation reports that nothing was computed.
    return false;
}

void TAnalysisPage::Minimize(TTeeAnalysisFrm&, graphs::IAnalysisGraph*, graphs::IAnalysisTrace*) {
    // A page without a minimisation answers the request with a beep and leaves the graph and trace
    // untouched.
    platform::MessageBoxes().Beep(platform::EBeepKind::Default);
}

} // namespace lu::analysis
