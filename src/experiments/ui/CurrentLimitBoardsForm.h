#pragma once
// The current-limit warning after a connection to a Tz-11 or Tz-13 whose channel 1 board accepts a
// limited continuous current. Its "Show message next time" box starts with the ShowTzboardWarning user
// setting and writes it back when the form closes, so the warning stops once the user unticks it.
#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;

namespace lu::experiments {

class TfMsgCurrentLimitBoards : public QDialog {
public:
    explicit TfMsgCurrentLimitBoards(QWidget* parent = nullptr);
    // The text of the board version's limit (CurrentLimitBoardsText).
    void SetMessage(const std::string& text);

protected:
    void done(int result) override;

private:
    QLabel* lblMessage = nullptr;
    QCheckBox* ckbShowMessage = nullptr;
};

// Shows the form modally with the text (main thread); the window layer binds it as
// ExperimentsServices().CurrentLimitForm.
void ShowCurrentLimitBoardsForm(const std::string& text);

} // namespace lu::experiments
