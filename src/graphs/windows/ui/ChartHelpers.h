#pragma once
// Small helpers the charts and the graph dialogs share: stored colours, pen style codes and their
// combo boxes, font style codes, screen ratio combo box, the screen's geometry for equal scales.
// Pen style codes: 0 "Solid", 1 "Dash", 2 "Dot", 3 "Dash Dot", 4 "Dash Dot Dot", 5 "Small Dot".
#include <cstdint>
#include <string>

#include <QColor>
#include <QFont>
#include <QPen>

#include "graphs/model/GraphSetup.h"
#include "graphs/windows/AxisRules.h"

class QComboBox;
class QCustomPlot;
class QCPAxis;
class QPainter;
class QRect;
class QWidget;

namespace lu::graphs {

// Stored colours are $00BBGGRR.
QColor ColorFromStored(uint32_t color);
uint32_t StoredFromColor(const QColor& color);

Qt::PenStyle QtPenStyleOfCode(int code);        // 1 dash, 2 and 5 dot, 3 dash-dot, 4 dash-dot-dot, else solid
void SetPenStyleCodeOnPen(int code, QPen& pen); // 5: small dots; a code outside the table: solid
int PenStyleCodeOfPen(const QPen& pen);
std::string PenStyleNameOf(int code); // "Solid" for a code outside the table
void FillPenStyleComboBox(QComboBox* box);
void SelectPenStyleInComboBox(QComboBox* box, int code);
int PenStyleCodeFromComboBox(const QComboBox* box);
// Draws one pen-style item (a line sample and the style's name) in `rect`.
void DrawPenStyleItem(QPainter& painter, const QRect& rect, int code, bool lastItem, const QColor& color,
                      int penWidth, const QColor& background, bool disabled);

// Font style codes: 1 bold, 2 italic, 3 bold italic, anything else regular.
void SetFontStyleCode(QFont& font, int code);
int GetFontStyleCode(const QFont& font);

// The seven monitor formats; the entry of the ratio is selected (the first when none matches).
void FillScreenRatioComboBox(QComboBox* box, double ratio);
double ScreenRatioFromComboBox(const QComboBox* box); // -1 when nothing or no name is selected

// Width over height of the display in pixels (1 when unknown).
double DisplayAspectRatio();
// The screen of a widget (the primary one without widget).
TScreenGeometry ScreenGeometryOf(const QWidget* widget);

// Redraws a chart (queued, or at once) only when it has an area to draw into: a chart of no width or
// height (a collapsed panel) has no paint buffer, and its next resize draws it anyway.
void ReplotChart(QCustomPlot* chart, bool queued = true);
// Lays a chart out for the ranges its axes show now (their labels, so the plot's place and size), as
// its next drawing will, without drawing it.
void LayOutChart(QCustomPlot& chart);
// Keeps a chart from drawing when it is resized to no area (the chart would draw into an empty
// buffer): it keeps its last drawing size until it has an area again.
void KeepChartDrawable(QCustomPlot* chart);

// The range the chart's automatic scaling last gave an axis. An axis whose range is another one was
// set by the user (a zoom, a scroll, a range typed in): the live display leaves it where it is.
void MarkAutomaticRange(QCPAxis* axis);
bool HasAutomaticRange(const QCPAxis* axis); // true also when no automatic range was given yet

// Whether a font family of that name is installed (the graph model's InstalledFont service).
bool IsInstalledFontName(const std::string& name);
// An installed family to draw a font that is not installed with (the name itself when it is).
std::string SubstituteFontName(const std::string& name);

} // namespace lu::graphs
