#pragma once
// The "Show :" controls of a graph window: a check box that switches the selection on, the kind
// ("cycle", "loop", "pad", "shot"), the number and the two step buttons. They show the selection of
// a trace and hand the user's choice to the window as (kind, number, step).
//   kinds: 0 none, 1 loop, 2 cycle, 3 pad, 4 shot; steps: 0 show the number, 1 next, -1 previous.
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QToolButton;

namespace lu::graphs {

class TTrace;
class TTraceFilter;

class TCycleLoopManager {
public:
    using TSelectionProc = std::function<void(uint8_t kind, int32_t number, int32_t step)>;
    explicit TCycleLoopManager(TSelectionProc proc) : Proc(std::move(proc)) {}

    void DefineControls(QCheckBox* check, QComboBox* kind, QSpinBox* number, QToolButton* less,
                        QToolButton* more);
    void GetSelection(uint8_t& kind, int32_t& number) const;
    void EnableControls(bool on);
    // The filter's ranges are first put in order (TTraceFilter::TestMinVsMax).
    void UpdateControls(TTrace* trace);
    void UpdateControlsFromFilter(uint8_t kind, int32_t number, TTraceFilter& filter);
    void ShowSelection();
    void IncSelection();
    void DecSelection();

private:
    TSelectionProc Proc;
    QCheckBox* Check = nullptr;
    QComboBox* Kind = nullptr;
    QSpinBox* Number = nullptr;
    QToolButton* Less = nullptr;
    QToolButton* More = nullptr;
};

} // namespace lu::graphs
