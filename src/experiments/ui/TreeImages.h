#pragma once
// The pictures of the experiment tree and of the technique selection tree, by image index: the
// categories (0), the techniques (their own index in the technique-id table), the devices (17 on
// the network, 18 on USB, 26 none), the experiments (19, 21 while running, 27 for the single
// experiment), the techniques node (23) and the channels (24, 25 the master). Drawn on a 16 x 16 grid
// at twice that in pixels.
#include <QIcon>
#include <Qt>

class QTreeWidgetItem;

namespace lu::experiments {

namespace treeimage {
inline constexpr int None = -1;
inline constexpr int Category = 0;
// The techniques' own, as the technique-id table gives them.
inline constexpr int Sweep = 1;
inline constexpr int CyclicSweep = 5;
inline constexpr int Impedance = 6;
inline constexpr int Loop = 9;
inline constexpr int DifferentialPulse = 13;
inline constexpr int Step = 14;
inline constexpr int NormalPulse = 15;
inline constexpr int Pulse = 16;
inline constexpr int Bipotentiostat = 29;
inline constexpr int Sinusoidal = 30;
inline constexpr int DeviceNetwork = 17;
inline constexpr int DeviceUsb = 18;
inline constexpr int Experiment = 19;
inline constexpr int ExperimentRunning = 21;
inline constexpr int Techniques = 23;
inline constexpr int Channel = 24;
inline constexpr int MasterChannel = 25;
inline constexpr int NoDevice = 26;
inline constexpr int SingleExperiment = 27;
} // namespace treeimage

// The role under which a node keeps its image index.
inline constexpr int kTreeImageRole = Qt::UserRole + 7;

// The picture of an index; an empty icon for treeimage::None.
QIcon TreeImage(int index);
// Gives the node the picture of the index and keeps the index with it (column 0).
void SetTreeImage(QTreeWidgetItem* node, int index);
// The index a node was given; treeimage::None when none.
int TreeImageOf(const QTreeWidgetItem* node);

} // namespace lu::experiments
