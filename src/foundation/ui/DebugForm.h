#pragma once
// The debug window ("Debug window", debug mode only): every line written to the application log as it
// happens, and the switches that change how instruments are connected and techniques are loaded.
#include <QWidget>
#include <atomic>
#include <memory>
#include <string>

#include "platform/PostedMessages.h"

class QCheckBox;
class QTextEdit;

namespace lu::foundation {

// Debug switches, read by the instrument connection (any thread).
extern std::atomic<bool> ReloadFirmware;            // "Reload firmware each time"
extern std::atomic<bool> DisplaySelectedParameters; // "Display technique parameters sent"
extern std::atomic<bool> DisplayMessages;           // "Display": log lines reach the window

// The list is emptied when a line arrives while it holds this many lines.
inline constexpr int kDebugWindowMaxLines = 10000;

class TfDebugForm : public QWidget {
public:
    // Registers itself as the receiver of the log's debug lines until destroyed.
    explicit TfDebugForm(QWidget* parent = nullptr);
    ~TfDebugForm() override;

    platform::TWindowHandle Handle() const { return Receiver->Handle(); }
    // Lines shown, in order.
    int LineCount() const { return Lines; }
    std::string LineText(int index) const;
    // The fixed graph layout opened by its button.
    static std::string GraphLayoutPath();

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
