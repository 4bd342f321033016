#pragma once
// The "Graph Representations" dialog: the built-in representations and the user's own in one list.
// The user adds representations (copies of the one selected), renames them, chooses their axis
// variables and processes, removes them, and for every representation sets the graph style, the
// "separate traces" option and the techniques it is offered for. Everything is edited on private
// copies of the two lists; OK checks the user representations and copies both lists back, Cancel
// discards it all. Created for one use and released. Main thread only.
#include <array>
#include <cstdint>
#include <string>

#include <QDialog>

#include "graphs/model/GraphRepresentation.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace lu::graphs {

// The variables the axis choosers offer, in their order.
inline constexpr size_t kRepresentationVariableCount = 45;
const std::array<int16_t, kRepresentationVariableCount>& RepresentationVariables();
// The listed variable whose catalogue name equals the text without regard to case; 0 for "<None>" or
// a text that names none.
int16_t VarIdFromTitle(const std::string& title);

class TUsersRepresentationWin : public QDialog {
    Q_OBJECT
public:
    explicit TUsersRepresentationWin(QWidget* parent = nullptr);
    ~TUsersRepresentationWin() override;

    // Selects the item whose text equals the name without regard to case (none: the selection stays).
    void SelectName(const std::string& name);
    // The working copy, the index in it and whether it is the user list, of the current list item.
    bool GetCurrentRepresentation(TGraphRepresentationManager*& list, int& index, bool& isUser);

    void RepresentationListClick();
    void StoreEdits();
    void bAddClick();
    void bRemoveClick();
    void bOKClick();
    void btnEditGraphStyleClick();
    void btnTechEditClick();
    void btnTechClearClick();
    void UpdateAxesPicture();
    // The picture shown: 1 no Y2, 2 with Y2, 3 with Y2 and separate traces.
    int AxesPicture() const { return Picture; }

    TGraphRepresentationManager UserCopy;
    TGraphRepresentationManager StandardCopy;
    int CurrentIndex = -1;

    QListWidget* RepresentationList = nullptr;
    QLineEdit* tName = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QComboBox *cX = nullptr, *cY1 = nullptr, *cY2 = nullptr;
    QComboBox *cmboXprocess = nullptr, *cmboY1process = nullptr, *cmboY2process = nullptr;
    QCheckBox* ckbseparate = nullptr;
    QLabel* ImageAxes = nullptr;
    QComboBox* cmboGraphType = nullptr;
    QPushButton* btnEditGraphStyle = nullptr;
    QListWidget* TechniquesListView = nullptr;
    QPushButton *btnTechEdit = nullptr, *btnTechClear = nullptr;
    QPushButton *bAdd = nullptr, *bRemove = nullptr, *bOK = nullptr, *bCancel = nullptr;

private:
    QWidget* BuildRepresentationPage();
    QWidget* BuildAdvancedPage();
    void FillGraphTypeCombo();
    void FillList();
    void ShowRepresentation(const TGraphRepresentation& rec, bool isUser);
    void ProcessChanged(QComboBox* combo);
    int StandardListed() const;

    bool Showing = false;
    int Picture = 1;
};

// Opens the dialog on the item named `name` (without regard to case; none: the first item). On OK
// `index` is the list index of the item selected and `name` its text cut to maxLen (empty when none
// is selected) and the answer is true; on Cancel false with `name` as it was. `index` is -1 first.
bool EditGraphRepresentations(std::string& name, size_t maxLen, int& index);

} // namespace lu::graphs
