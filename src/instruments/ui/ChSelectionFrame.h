#pragma once
// The channels of the experiment's instrument: a tick box per available channel and the master
// channel of stack and bipotentiostat techniques. Every change of a tick or of the master, and each
// "Select All" / "Unselect All" of the list's pop-up menu, runs the change callback at once.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;

namespace lu::instruments {

class TfChSelectionFrm : public QWidget {
public:
    explicit TfChSelectionFrm(std::function<void()> onChange, QWidget* parent = nullptr);

    void Update();
    // Fills the ticks with the available channels (ticked when selected) and, when enabled, the master
    // list (selecting the master when it is available).
    void SetChannels(const std::vector<int32_t>& available, const std::vector<int32_t>& selected,
                     bool masterEnabled, int32_t master);
    // The ticked channels top to bottom, and the master (-1 when none is chosen).
    void GetSelection(std::vector<int32_t>& channels, int32_t& master) const;
    // Ticks or clears every channel without running the change callback.
    void ForceListSelection(bool ticked);

private:
    void Changed();

    std::function<void()> OnChange;
    bool Filling = false;
    QListWidget* lstChannels = nullptr;
    QMenu* mnuChannels = nullptr;
    QComboBox* cmbMaster = nullptr;
    QLabel* lblMaster = nullptr;
    QLabel* lblMasterHint = nullptr;
};

} // namespace lu::instruments
