#pragma once
// The "Techniques selection" dialog: the tree of every technique, in which the user ticks the
// techniques a representation is offered for. A technique another representation of the same list
// already claims is shown locked. The tree comes from the technique selection pane (through
// GraphWinServices().TechniqueList) and is built once; one dialog serves the program run. Main
// thread only.
#include <cstdint>
#include <vector>

#include <QDialog>

#include "graphs/model/GraphRepresentation.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lu::graphs {

// The state of a technique leaf, held as its picture number.
enum ETechSelState : int {
    kTechSelectable = 30, // selectable, not ticked
    kTechTicked = 31,
    kTechNotSelectable = 32,
    kTechTickedLocked = 33, // counted as ticked when storing
    kTechLocked = 34,       // another representation of the list claims it
};

class TfTechSelFrm : public QDialog {
    Q_OBJECT
public:
    explicit TfTechSelFrm(QWidget* parent = nullptr);
    ~TfTechSelFrm() override;

    // Prepares the tree for representation `index` of `list` (not owned); the caller then shows it.
    void LoadRepresentation(TGraphRepresentationManager& list, int index);
    // Writes the ticked techniques, then the kept ones, into representation `index` of `list`; the
    // techniques that cannot show its variables are dropped and named in a warning.
    void StoreSelection(TGraphRepresentationManager& list, int index);

    // A click on the tree: on a leaf's picture the leaf is ticked or unticked; elsewhere nothing.
    void ClickItem(QTreeWidgetItem* item, bool onPicture);
    static int StateOf(const QTreeWidgetItem* item);
    // The leaf of an experiment code; nullptr when the tree has none that can be selected.
    QTreeWidgetItem* EntryOf(int32_t code) const;

    struct TTechEntry {
        int32_t Code = 0;
        QTreeWidgetItem* Node = nullptr;
    };
    std::vector<TTechEntry> TechEntries;
    std::vector<int32_t> KeptTechniques;

    QTreeWidget* JvTreeView = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetState(QTreeWidgetItem* item, int state);

    TGraphRepresentationManager* List = nullptr;
    int Index = -1;
};

// The dialog of the program run, made on first use.
TfTechSelFrm& GetTechSelFrm();
void FreeTechSelFrm();

} // namespace lu::graphs
