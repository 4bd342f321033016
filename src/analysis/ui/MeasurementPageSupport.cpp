/*
 * Gives the measurement pages their common pieces: a warning box, number texts, result rows and
 * the values of a file variable at chosen points. The functions keep no state between calls; a
 * page builds its rows once and later writes into the labels it got back.
 */
#include "analysis/ui/MeasurementPageSupport.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "analysis/ui/AnalysisPage.h"
#include "datafiles/DataModule.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"

namespace lu::analysis {

void MeasureWarning(const std::string& text) {
    foundation::MsgBoxW(text, foundation::kProductCaption);
}

std::string MeasureText(double value, int digits) {
    return foundation::FormatSignificant(value, static_cast<int16_t>(digits), false);
}

QLabel* MeasureRow(QWidget* parent, QLayout* layout, const char* caption, const char* name) {
    auto* value = new QLabel(kNotComputed, parent);
    value->setObjectName(QString::fromLatin1(name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        form->addRow(QString::fromUtf8(caption), value);
    } else {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromUtf8(caption), parent));
        row->addWidget(value, 1);
        if (auto* box = qobject_cast<QBoxLayout*>(layout)) box->addLayout(row);
    }
    // The label belongs to parent; the caller keeps the pointer only to change its text.
    return value;
}

bool ReadPointsVariable(graphs::TTrace& trace, const graphs::TTraceValueDynArray& points, int id,
                        std::vector<double>& values) {
    values.clear();
    int column = 0;
    if (!datafiles::FindVarPosition(trace.FileVariables, id, column)) return false;
    for (const auto& p : points) {
        double v = 0;
        // A failed read leaves the values gathered so far in the vector, so callers must go by the
        // return value and not by its size.
        if (!datafiles::GetPointValue(p.DataIndex, column, trace.FileVariables, trace.FileRecord, v))
            return false;
        values.push_back(v);
    }
    return true;
}

} // namespace lu::analysis
