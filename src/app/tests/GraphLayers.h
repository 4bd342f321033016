#pragma once
// What a graph shows, layer by layer, read from its chart as the user sees it (the points each trace's
// plottable draws, the marked points, the axis titles and the legend), against what the graph's model
// holds at that moment (each trace's points and marked points, the axis titles its traces give, a legend
// built afresh from them). The view-path sweeps look at every graph of every window after each path: a
// refresh made before the change, or a layer the path leaves as it was, shows what the model no longer
// holds.
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphs/model/Trace.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartMarkers.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/ui/QtText.h"

namespace lu::app::test {

using TGlPoints = std::vector<std::pair<double, double>>;

// A row of a legend as drawn: its text, its font, and the line and the marker of its swatch.
inline std::string GlLegendRow(const std::string& text, const QFont& font, const QPen& pen,
                               const QCPScatterStyle& marker) {
    return "row " + text + " | " + font.toString().toStdString() + " | " + pen.color().name().toStdString() +
           " " + std::to_string(static_cast<int>(pen.style())) + " " + std::to_string(pen.width()) + " | " +
           std::to_string(static_cast<int>(marker.shape())) + " " +
           marker.pen().color().name().toStdString() + " " + std::to_string(marker.size());
}

// The marker a plottable draws its points (and its legend swatch) with.
inline QCPScatterStyle GlMarkerOf(const QCPAbstractPlottable* plot) {
    if (const auto* g = qobject_cast<const QCPGraph*>(plot)) return g->scatterStyle();
    if (const auto* c = qobject_cast<const QCPCurve*>(plot)) return c->scatterStyle();
    return {};
}

// What the graph's legend shows once painted: whether it shows, the lines above the rows, then every row.
inline std::vector<std::string> GlShownLegend(graphs::TTeeGraph& g) {
    QCustomPlot* chart = g.DataChart2D();
    chart->replot();
    QCPLegend* legend = chart->legend;
    std::vector<std::string> shown = {legend->visible() ? "shown" : "hidden"};
    for (int i = 0; i < legend->elementCount(); ++i) {
        QCPLayoutElement* e = legend->elementAt(i);
        if (!e) continue;
        if (auto* title = qobject_cast<QCPTextElement*>(e)) {
            if (title->visible())
                shown.push_back("title " + title->text().toStdString() + " | " +
                                title->font().toString().toStdString());
        } else if (auto* item = qobject_cast<QCPPlottableLegendItem*>(e)) {
            shown.push_back(GlLegendRow(item->plottable()->name().toStdString(), item->font(),
                                        item->plottable()->pen(), GlMarkerOf(item->plottable())));
        }
    }
    return shown;
}

// What a legend built now from the graph's traces shows: its rows in the traces' order, each with the
// trace's text among the traces and its line style, the lines of the chosen trace (else the first) above.
inline std::vector<std::string> GlFreshLegend(graphs::TTeeGraph& g) {
    graphs::TChartTraces* traces = g.Traces();
    std::vector<const graphs::TTrace*> models;
    for (int i = 0; i < traces->Count(); ++i)
        models.push_back(&traces->At(i)->ModelTrace());
    const graphs::TCommonSelection common = graphs::CommonSelectionOf(models);
    const bool visible = g.Controler()->Current().Look.LegendVisible != 0 && traces->Count() > 0;
    std::vector<std::string> fresh = {visible ? "shown" : "hidden"};
    const std::string font = g.DataChart2D()->legend->font().toString().toStdString();
    const graphs::TChartTrace* head = traces->SelectedTrace() ? traces->SelectedTrace() : traces->At(0);
    if (head) {
        const auto texts = head->ModelTrace().LegendTextsFor(common);
        if (!texts.Line1.empty())
            fresh.push_back("title " + texts.Line1 + (texts.Line2.empty() ? "" : "\n" + texts.Line2) + " | " +
                            font);
    }
    for (int i = 0; i < traces->Count(); ++i) {
        const graphs::TTrace& model = traces->At(i)->ModelTrace();
        const graphs::TTraceLineStyle& line = model.GetLineStyle();
        QPen pen(graphs::ColorFromStored(line.LineColor));
        pen.setWidth(std::max<int>(line.LineSize, 1));
        graphs::SetPenStyleCodeOnPen(line.LineStyle, pen);
        if (!line.DrawLines) pen.setStyle(Qt::NoPen);
        QCPScatterStyle marker;
        if (line.DrawPoints && !line.FastDisplay) {
            QColor c = graphs::ColorFromStored(line.PointsColor);
            c.setAlphaF(1.0 - std::min<int>(line.PointsTransparency, 100) / 100.0);
            marker = graphs::MarkerScatterStyle(line.PointsStyle, line.HollowPoints != 0, c,
                                                std::max<int>(line.PointsSize, 2) * 2);
        }
        fresh.push_back(
            GlLegendRow(model.LegendTextsFor(common).Row, g.DataChart2D()->legend->font(), pen, marker));
    }
    return fresh;
}

// The points a plottable draws (its gaps left out), in its own order.
inline TGlPoints GlPlottedPoints(const QCPAbstractPlottable* p) {
    TGlPoints points;
    const auto take = [&](double x, double y) {
        if (std::isfinite(x) && std::isfinite(y)) points.emplace_back(x, y);
    };
    if (const auto* graph = qobject_cast<const QCPGraph*>(p))
        for (const QCPGraphData& d : *graph->data())
            take(d.key, d.value);
    else if (const auto* curve = qobject_cast<const QCPCurve*>(p))
        for (const QCPCurveData& d : *curve->data())
            take(d.key, d.value);
    return points;
}

// A short account of two point lists that differ: their sizes and the first place they part.
inline std::string GlPointsDiffer(const TGlPoints& shown, const TGlPoints& model) {
    std::ostringstream s;
    s << "shows " << shown.size() << " points, the model " << model.size();
    for (size_t i = 0; i < std::max(shown.size(), model.size()); ++i) {
        if (i < shown.size() && i < model.size() && shown[i] == model[i]) continue;
        s << "; first difference at " << i << ":";
        if (i < shown.size()) s << " shown (" << shown[i].first << ", " << shown[i].second << ")";
        if (i < model.size()) s << " model (" << model[i].first << ", " << model[i].second << ")";
        break;
    }
    return s.str();
}

// What the graph shows against its model, layer by layer; one line a difference (none: the view holds).
inline std::vector<std::string> GlViewAgainstModel(graphs::TTeeGraph& g) {
    std::vector<std::string> faults;
    graphs::TChartTraces* traces = g.Traces();
    if (!traces || g.Show3D) return faults;
    QCustomPlot* chart = g.DataChart2D();
    // Points: each trace's plottable draws its model's points (a graph in the order of X; a fast line
    // drawn undersampled a part of them).
    for (int i = 0; i < traces->Count(); ++i) {
        graphs::TChartTrace* t = traces->At(i);
        const graphs::TTrace& m = t->ModelTrace();
        const std::string name =
            "trace " + std::to_string(i) + " (" + t->GetFileName() + ", " + t->GetCaption() + ")";
        TGlPoints model;
        for (size_t k = 0; k < m.Main.X.size() && k < m.Main.Y.size(); ++k)
            if (!m.Main.IsNull(static_cast<int>(k)) && std::isfinite(m.Main.X[k]) &&
                std::isfinite(m.Main.Y[k]))
                model.emplace_back(m.Main.X[k], m.Main.Y[k]);
        QCPAbstractPlottable* p = t->Plottable();
        if (!p || !p->visible()) {
            if (!model.empty()) faults.push_back(name + ": its points are not drawn");
            continue;
        }
        TGlPoints shown = GlPlottedPoints(p);
        if (qobject_cast<QCPGraph*>(p)) {
            std::sort(shown.begin(), shown.end());
            std::sort(model.begin(), model.end());
        }
        if (shown == model) continue;
        if (m.GetLineStyle().FastDisplay && shown.size() < model.size()) {
            TGlPoints all = model, part = shown;
            std::sort(all.begin(), all.end());
            std::sort(part.begin(), part.end());
            if (std::includes(all.begin(), all.end(), part.begin(), part.end())) continue;
        }
        faults.push_back(name + ": " + GlPointsDiffer(shown, model));
    }
    // Marked points: the chart's marked series against every trace's marked points (in the colour of each),
    // and each stands on a point of its trace.
    std::vector<std::string> shownMarks, modelMarks;
    for (int i = 0; i < chart->plottableCount(); ++i) {
        QCPAbstractPlottable* p = chart->plottable(i);
        if (!p->visible() || p->name() != "Marked") continue;
        TGlPoints points = GlPlottedPoints(p);
        std::sort(points.begin(), points.end());
        std::ostringstream row;
        row << points.size() << " marked in " << GlMarkerOf(p).pen().color().name().toStdString() << ":";
        for (const auto& [x, y] : points)
            row << " (" << x << ", " << y << ")";
        shownMarks.push_back(row.str());
    }
    for (int i = 0; i < traces->Count(); ++i) {
        const graphs::TTrace& m = traces->At(i)->ModelTrace();
        if (!m.Marked.Active || m.Marked.Count() == 0) continue;
        TGlPoints points;
        for (int k = 0; k < m.Marked.Count(); ++k)
            if (m.MarkedColourAt(k) != graphs::TTrace::kMarkNone)
                points.emplace_back(m.Marked.X[static_cast<size_t>(k)], m.Marked.Y[static_cast<size_t>(k)]);
        std::sort(points.begin(), points.end());
        std::ostringstream row;
        row << points.size() << " marked in " << graphs::ColorFromStored(m.MarkedColour).name().toStdString()
            << ":";
        for (const auto& [x, y] : points)
            row << " (" << x << ", " << y << ")";
        modelMarks.push_back(row.str());
        TGlPoints drawn;
        for (size_t k = 0; k < m.Main.X.size() && k < m.Main.Y.size(); ++k)
            if (!m.Main.IsNull(static_cast<int>(k))) drawn.emplace_back(m.Main.X[k], m.Main.Y[k]);
        std::sort(drawn.begin(), drawn.end());
        for (const auto& point : points)
            if (!std::binary_search(drawn.begin(), drawn.end(), point)) {
                std::ostringstream s;
                s << "trace " << i << ": a marked point (" << point.first << ", " << point.second
                  << ") stands on no point of the trace";
                faults.push_back(s.str());
                break;
            }
    }
    std::sort(shownMarks.begin(), shownMarks.end());
    std::sort(modelMarks.begin(), modelMarks.end());
    if (shownMarks != modelMarks) {
        std::ostringstream s;
        s << "marked points: the chart shows " << shownMarks.size() << " series, the traces hold "
          << modelMarks.size();
        for (size_t k = 0; k < std::max(shownMarks.size(), modelMarks.size()); ++k) {
            if (k < shownMarks.size() && k < modelMarks.size() && shownMarks[k] == modelMarks[k]) continue;
            s << "; shown: " << (k < shownMarks.size() ? shownMarks[k].substr(0, 120) : "none")
              << "; held: " << (k < modelMarks.size() ? modelMarks[k].substr(0, 120) : "none");
            break;
        }
        faults.push_back(s.str());
    }
    // Axis titles: an axis titled automatically shows the title of the chosen trace where it is drawn, else
    // of the first trace drawn there.
    graphs::TGraphSetupControler* controler = g.Controler();
    graphs::TChartTrace* selected = traces->SelectedTrace();
    for (int n = graphs::kAxisX; n <= graphs::kAxisY2 && controler; ++n) {
        QCPAxis* axis = controler->AxisOfNumber(n);
        // Stacked Y axes: the X axis' title stands under the lower area.
        if (n == graphs::kAxisX)
            for (int r = 0; r < chart->axisRectCount(); ++r)
                if (chart->axisRect(r)->objectName() == "stackedArea")
                    axis = chart->axisRect(r)->axis(QCPAxis::atBottom);
        if (!axis || !controler->Current().Axis(n).TitleAuto) continue;
        const auto fits = [n](const graphs::TChartTrace* t) {
            return n == graphs::kAxisX || (n == graphs::kAxisY2) == t->OnY2();
        };
        const graphs::TChartTrace* titling = selected && fits(selected) ? selected : nullptr;
        for (int i = 0; !titling && i < traces->Count(); ++i)
            if (fits(traces->At(i))) titling = traces->At(i);
        if (!titling) continue;
        const QString expected = platform::FromWin1252(titling->AxisTitle(n == graphs::kAxisX ? 1 : 2));
        if (axis->label() != expected)
            faults.push_back("axis " + std::to_string(n) + " titled \"" + axis->label().toStdString() +
                             "\", its trace gives \"" + expected.toStdString() + "\"");
    }
    // The legend against one built afresh from the traces.
    const std::vector<std::string> legend = GlShownLegend(g), fresh = GlFreshLegend(g);
    if (legend != fresh)
        for (size_t k = 0; k < std::max(legend.size(), fresh.size()); ++k)
            if (k >= legend.size() || k >= fresh.size() || legend[k] != fresh[k]) {
                faults.push_back("legend line " + std::to_string(k) + ": shows \"" +
                                 (k < legend.size() ? legend[k] : "nothing") + "\", built afresh \"" +
                                 (k < fresh.size() ? fresh[k] : "nothing") + "\"");
                break;
            }
    return faults;
}

// Every graph of every graph window (its 2D chart) against its model; the number of graphs looked at.
inline int ExpectEveryGraphShowsItsModel() {
    int checked = 0;
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    for (int w = 0; w < manager.Count(); ++w)
        for (int k = 1; manager.GetWin(w) && k <= 4; ++k) {
            graphs::TTeeGraph* g = manager.GetWin(w)->GetGraph(k);
            if (!g || !g->Traces()) continue;
            ++checked;
            for (const std::string& fault : GlViewAgainstModel(*g))
                ADD_FAILURE() << "window " << w << " graph " << k << ": " << fault;
        }
    return checked;
}

} // namespace lu::app::test
