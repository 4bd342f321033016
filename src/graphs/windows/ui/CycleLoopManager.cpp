/*
 * Fills the check box, kind list, number box and step buttons from a trace's selection and filter,
 * and turns what they hold back into a (kind, number, step) call. The widgets are handed over once
 * through DefineControls; until then the pointers are null and the methods do nothing or report
 * kind 0. Updating runs from the trace to the widgets with their signals blocked, while the show
 * and step methods read the widgets through GetSelection and pass the result to Proc.
 */
#include "graphs/windows/ui/CycleLoopManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>

#include "foundation/LuException.h"
#include "graphs/model/Trace.h"

namespace lu::graphs {

void TCycleLoopManager::DefineControls(QCheckBox* check, QComboBox* kind, QSpinBox* number, QToolButton* less,
                                       QToolButton* more) {
    Check = check;
    Kind = kind;
    Number = number;
    Less = less;
    More = more;
}

// Gives 0, 0 when the box is unchecked or a widget is missing. A text that matches no name leaves
// kind 0 but still returns the number.
void TCycleLoopManager::GetSelection(uint8_t& kind, int32_t& number) const {
    kind = 0;
    number = 0;
    if (!Check || !Check->isChecked() || !Kind || !Number) return;
    const QString text = Kind->currentText();
    const std::pair<const char*, uint8_t> kinds[] = {{"cycle", 2}, {"loop", 1}, {"pad", 3}, {"shot", 4}};
    for (auto [name, k] : kinds)
        if (text.compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0) kind = k;
    number = Number->value();
}

// Leaves the check box alone, so the user can still switch the selection back on.
void TCycleLoopManager::EnableControls(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(Kind), static_cast<QWidget*>(Number)}) {
        if (!w) continue;
        w->setEnabled(on);
        w->setStyleSheet(on ? QString() : QString("background-color: #EFF3FF;"));
    }
    if (Less) Less->setEnabled(on);
    if (More) More->setEnabled(on);
}

void TCycleLoopManager::UpdateControls(TTrace* trace) {
    if (!trace) return;
    UpdateControlsFromFilter(trace->GetInfo().HLightSel, trace->GetInfo().HLightNum, trace->Filter);
}

void TCycleLoopManager::UpdateControlsFromFilter(uint8_t kind, int32_t number, TTraceFilter& filter) {
    if (!Check || !Kind || !Number) return;
    const std::string routine = "UpdateControls " + std::to_string(kind) + " " + std::to_string(number);
    foundation::GuardedVoid("TCycleLoopManager", routine.c_str(), {}, [&] {
        // Clearing and refilling would otherwise emit change signals as if the user had made a
        // choice.
        QSignalBlocker b1(Check), b2(Kind), b3(Number);
        filter.TestMinVsMax();
        Kind->clear();
        const std::pair<const TTraceFilterBase*, const char*> order[] = {{&filter.Cycles, "cycle"},
                                                                         {&filter.Loops, "loop"},
                                                                         {&filter.Pads, "pad"},
                                                                         {&filter.Shots, "shot"}};
        for (auto [f, name] : order)
            if (f->Active) Kind->addItem(QString::fromLatin1(name));
        // Indexed by kind number, unlike the list order above, which puts cycle first.
        const TTraceFilterBase* byKind[] = {nullptr, &filter.Loops, &filter.Cycles, &filter.Pads,
                                            &filter.Shots};
        const char* names[] = {"", "loop", "cycle", "pad", "shot"};
        const TTraceFilterBase* shown = nullptr;
        const char* shownName = "";
        // The range test must come first: entry 0 is null and kinds above 4 lie past the array's
        // end.
        if (kind >= 1 && kind <= 4 && byKind[kind]->Active) {
            shown = byKind[kind];
            shownName = names[kind];
        } else {
            // Falls back to the first active kind: with kind 3, pads inactive and loops and shots
            // active, "loop" is shown.
            for (auto [f, name] : order)
                if (f->Active) {
                    shown = f;
                    shownName = name;
                    break;
                }
        }
        if (shown) {
            Kind->setCurrentIndex(Kind->findText(QString::fromLatin1(shownName)));
            Number->setRange(shown->Min, shown->Max);
            // The number is taken unsigned: a negative one shows the largest.
            const uint32_t u = static_cast<uint32_t>(number);
            // With a range of 1 to 12, -1 becomes 4294967295 and is clamped to 12; 64 bits keep it
            // positive.
            const int64_t wanted = static_cast<int64_t>(u);
            Number->setValue(
                static_cast<int>(std::clamp<int64_t>(wanted, Number->minimum(), Number->maximum())));
        } else {
            Kind->setCurrentIndex(-1);
        }
        const bool any =
            filter.Cycles.Active || filter.Loops.Active || filter.Pads.Active || filter.Shots.Active;
        Check->setEnabled(any);
        // A fallback kind leaves the box unchecked, so GetSelection then reports no selection.
        Check->setChecked(kind >= 1 && kind <= 4 && byKind[kind]->Active);
        // Called directly because the check box's signals are blocked here.
        EnableControls(Check->isChecked());
    });
}

void TCycleLoopManager::ShowSelection() {
    uint8_t kind = 0;
    int32_t number = 0;
    GetSelection(kind, number);
    if (Proc) Proc(kind, number, 0);
}

// Sends the number as displayed; the step is left to Proc.
void TCycleLoopManager::IncSelection() {
    uint8_t kind = 0;
    int32_t number = 0;
    GetSelection(kind, number);
    if (Proc) Proc(kind, number, 1);
}

void TCycleLoopManager::DecSelection() {
    uint8_t kind = 0;
    int32_t number = 0;
    GetSelection(kind, number);
    if (Proc) Proc(kind, number, -1);
}

} // namespace lu::graphs
