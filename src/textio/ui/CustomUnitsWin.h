#pragma once
// The modal window "Custom Units": the user edits the list of custom variable titles (name "/" unit,
// name "(" unit ")" or the name alone) on a copy; OK stores the copy as foundation::CustomUnitList(),
// Cancel leaves the list as it was. The list never becomes empty. Each title remembers the title it was
// edited from, so that what chose a title (an import's column) follows its edit.
#include <QDialog>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QFrame;

namespace lu::textio {

class TCustomUnitsWin : public QDialog {
public:
    explicit TCustomUnitsWin(QWidget* parent = nullptr);

    void ListBox1Click();
    void bAddClick();
    void bEditClick();
    void bAcceptEditClick();
    void bCancelEditClick();
    void bRemoveClick();
    void bOKClick();

    // For each title of the list, in order, the position of the title it was edited from in the list the
    // window opened with; -1 for a title added.
    std::vector<int> Sources() const;

private:
    // Accepts the pending edit; false (list unchanged) on an empty name or a title already listed.
    bool AcceptEdit();
    void SetEditMode(bool editing);

    QListWidget* ListBox1;
    QPushButton *bEdit, *bAdd, *bRemove, *bOK, *bCancel;
    QFrame* pEdit;
    QLineEdit *tName, *tUnit;
    QToolButton *bAcceptEdit, *bCancelEdit;
    bool AddMode = false;
};

} // namespace lu::textio
