#pragma once
// The modal window "CVsim Examples": the built-in and custom CV simulation examples, their parameters,
// title and comments; it loads one into the opening page and stores the page's settings as a custom
// example.
#include <QDialog>

#include <functional>

#include "simulation/CVSimExamples.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace lu::simulation {

class TCVsimExWin : public QDialog {
public:
    // `currentSettings` fills a record with the opening page's settings (false when it cannot); `state`
    // (the simulation session's) outlives the window.
    TCVsimExWin(TCVExamplesState& state, int page, std::function<bool(TCVsimParam&)> currentSettings,
                QWidget* parent = nullptr);

    // The example shown (loaded by the selection).
    const TCVsimParam& Example() const { return FExample; }
    void SelectionChanged();
    void AddClick();
    void RemoveClick();
    void ReplaceClick();
    void SelectClick();

    QListWidget *lbTitle = nullptr, *lbParameters = nullptr;
    QLineEdit* tExTitle = nullptr;
    QPlainTextEdit* mExComments = nullptr;
    QPushButton *bSelect = nullptr, *bClose = nullptr, *bAdd = nullptr, *bRemove = nullptr,
                *bReplace = nullptr;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int SelectedIndex() const;
    void UpdateButtons();
    TCVExamplesState& State;
    int Page;
    std::function<bool(TCVsimParam&)> CurrentSettings;
    TCVsimParam FExample;
};

// Opens the window for page 25 or 26; true with the chosen example on "&Select".
bool ExecCVsimExamples(TCVExamplesState& state, int page, TCVsimParam& chosen,
                       std::function<bool(TCVsimParam&)> currentSettings = {});

} // namespace lu::simulation
