#pragma once
// The debug window ("Debug window", debug mode only): every line written to the application log as it
// happens, and the switches that change how instruments are connected and techniques are loaded.
#include <QWidget>
#include <atomic>
#include <memory>
#include <string>

#include "foundation/DebugSwitches.h"
#include "foundation/LuLOG.h"
#include "platform/PostedMessages.h"

class QCheckBox;
class QTextEdit;

namespace lu::foundation {

// The list is emptied when a line arrives while it holds this many lines.
inline constexpr int kDebugWindowMaxLines = 10000;

class TfDebugForm : public QWidget {
public:
    explicit TfDebugForm(QWidget* parent = nullptr);
    ~TfDebugForm() override;

    platform::TWindowHandle Handle() const { return Receiver->Handle(); }
    // What the log's debug lines go to (FoundationServices().DebugLines): a queue to this window,
    // callable from any thread; lines posted after the window went are dropped.
    TDebugLineReceiver LineReceiver() const;
    // Lines shown, in order.
    int LineCount() const { return Lines; }
    std::string LineText(int index) const;
    // The fixed graph layout opened by its button.
    static std::string GraphLayoutPath();

    // Placed at the top-right corner of the screen's free area before it is shown, so that the window
    // manager maps it there and frames it once (a move while it is being mapped can leave it half framed).
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void HandleMessage(const platform::TPostedMessage& message);
    void AddLine(const std::string& line);
    void Clear();
    void ShowScreenInfos();
    void ChooseFont();

    QTextEdit* RichEdit1 = nullptr;
    QCheckBox* ckbDisplayMessages = nullptr;
    QCheckBox* ckbReloadFirmware = nullptr;
    QCheckBox* ckbDisplaySelectedParameters = nullptr;
    int Lines = 0;
    std::unique_ptr<platform::TMessageReceiver> Receiver;
};

} // namespace lu::foundation
