#pragma once
// What the measurement pages share: their warning box, number texts, a page's label rows and the values
// of a data-file variable at the analysed points.
#include <QString>

#include <string>
#include <vector>

#include "graphs/model/Trace.h"

class QLabel;
class QWidget;
class QLayout;

namespace lu::analysis {

// The standard warning box (product caption).
void MeasureWarning(const std::string& text);
// The value with `digits` significant digits.
std::string MeasureText(double value, int digits = 4);
// A result label named `name` showing "xxxx", in a "caption value" row of `layout`.
QLabel* MeasureRow(QWidget* parent, QLayout* layout, const char* caption, const char* name);
// The values of variable `id` at the points' data indices; false when the file has no such variable or a
// read fails.
bool ReadPointsVariable(graphs::TTrace& trace, const graphs::TTraceValueDynArray& points, int id,
                        std::vector<double>& values);

} // namespace lu::analysis
