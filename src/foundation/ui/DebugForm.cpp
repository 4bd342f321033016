/*
 * Shows log lines in a read-only text view and ties check boxes to the shared debug switches. A
 * line travels from the function given by LineReceiver, on the caller's thread, through a posted
 * message to HandleMessage, which stamps it with the time and passes it to AddLine. Lines counts
 * what AddLine has put into the document, so the count and the document must change together. The
 * check boxes write the switches when toggled and read them back when the window is shown.
 */
#include "foundation/ui/DebugForm.h"

#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/WindowMessages.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ScreenFit.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFontDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace lu::foundation {

namespace {

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The switch is captured by reference and must outlive the parent, whose destruction ends the
// connection. The box starts unchecked whatever the switch holds; showEvent brings the two into
// line.
QCheckBox* Check(const char* name, const char* caption, std::atomic<bool>& target, QWidget* parent) {
    auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    QObject::connect(c, &QCheckBox::toggled, parent, [&target](bool on) { target = on; });
    return c;
}

} // namespace

TfDebugForm::TfDebugForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("fDebugForm"));
    setWindowTitle(QStringLiteral("Debug window"));
    resize(520, 600);

    auto* messages = new QGroupBox(QStringLiteral(" Messages "), this);
    RichEdit1 = new QTextEdit(messages);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    auto* panel = new QHBoxLayout;
    auto* copy = Button("btnCopy", "Copy", messages);
    auto* clear = Button("btnClear", "Clear", messages);
    auto* font = Button("btnFont", "Font", messages);
    ckbDisplayMessages = Check("ckbDisplayMessages", "Display", DebugSwitches().DisplayMessages, messages);
    panel->addWidget(copy);
    panel->addWidget(clear);
    panel->addWidget(font);
    panel->addWidget(ckbDisplayMessages);
    auto* messagesLayout = new QVBoxLayout(messages);
    messagesLayout->addWidget(RichEdit1);
    messagesLayout->addLayout(panel);

    auto* options = new QGroupBox(QStringLiteral(" Options "), this);
    ckbReloadFirmware =
        Check("ckbReloadFirmware", "Reload firmware each time", DebugSwitches().ReloadFirmware, options);
    ckbDisplaySelectedParameters = Check("ckbDisplaySelectedParameters", "Display technique parameters sent",
                                         DebugSwitches().DisplaySelectedParameters, options);
    auto* screen = Button("btnScreenInfos", "Screen Infos...", options);
    auto* exception = Button("btnException", "Exception", options);
    auto* layout = Button("btnGraphLayout", "Graph layout", options);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(ckbReloadFirmware);
    optionsLayout->addWidget(ckbDisplaySelectedParameters);
    auto* row = new QHBoxLayout;
    row->addWidget(screen);
    row->addWidget(exception);
    row->addWidget(layout);
    optionsLayout->addLayout(row);

    auto* main = new QVBoxLayout(this);
    main->addWidget(messages, 1);
    main->addWidget(options);

    connect(copy, &QPushButton::clicked, this, [this] {
        // QTextEdit copies only what is selected, hence the selection first. It stays in place
        // until AddLine moves the cursor.
        RichEdit1->selectAll();
        RichEdit1->copy();
    });
    connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
    connect(font, &QPushButton::clicked, this, [this] { ChooseFont(); });
    connect(screen, &QPushButton::clicked, this, [this] { ShowScreenInfos(); });
    connect(exception, &QPushButton::clicked, this, [] {
        // An ordinary failure, so that the error dialog can be seen.
        try {
            throw EResult::CreateText("Exception raised from the debug window");
        } catch (...) {
            // Caught inside the slot because an exception must not escape into Qt's event
            // dispatch. The handler gets it as a pointer, which current_exception can supply only
            // within the catch block.
            MyHandleExceptionAdv(std::current_exception());
        }
    });
    connect(layout, &QPushButton::clicked, this, [] {
        const std::string path = GraphLayoutPath();
        if (platform::FileExists(path))
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
        else
            platform::MessageBoxes().Beep(platform::EBeepKind::Default);
    });

    // Created last, so that the text view and the check boxes exist before a message can be
    // handled.
    Receiver = std::make_unique<platform::TMessageReceiver>(
        [this](const platform::TPostedMessage& m) { HandleMessage(m); });
}

// Receiver is the last member declared and so the first destroyed, while the child widgets its
// callback uses still exist; QWidget's own destructor deletes those later.
TfDebugForm::~TfDebugForm() = default;

// The returned function holds the handle and not this, so it can be kept longer than the window.
// The switch is tested for each line on the calling thread; while it is off, nothing is queued,
// and turning it on does not bring back the lines missed.
TDebugLineReceiver TfDebugForm::LineReceiver() const {
    return [h = Receiver->Handle()](const std::string& line) {
        if (DebugSwitches().DisplayMessages) TWinMessages().SendMsg(h, MsgDebugLine, line);
    };
}

std::string TfDebugForm::GraphLayoutPath() {
    // Joined without a separator, so the folder has to end with one.
    return platform::ExecutableFolder() + "graph layout.xml";
}

void TfDebugForm::setVisible(bool visible) {
    // Only a top-level window going from hidden to visible is placed; showing it again while it is
    // open leaves it where the user put it.
    if (visible && !isVisible() && isWindow()) {
        const QRect area = platform::AvailableArea(this);
        const QSize frame = size().grownBy(platform::WindowDecoration(this));
        // QRect::right() is the last column inside the area, hence the + 1. With an area ending at
        // column 1919 and a frame 540 wide, x is 1919 + 1 - 540 = 1380, and the frame covers 1380
        // to 1919. The width includes the window decoration, which would otherwise hang over the
        // edge.
        if (!area.isEmpty()) move(area.right() + 1 - frame.width(), area.top());
    }
    QWidget::setVisible(visible);
}

void TfDebugForm::showEvent(QShowEvent* event) {
    // The switches can be changed elsewhere while the window is hidden. setChecked emits toggled
    // only on a change, and that merely writes back the value just read.
    ckbDisplayMessages->setChecked(DebugSwitches().DisplayMessages);
    ckbReloadFirmware->setChecked(DebugSwitches().ReloadFirmware);
    ckbDisplaySelectedParameters->setChecked(DebugSwitches().DisplaySelectedParameters);
    QWidget::showEvent(event);
}

void TfDebugForm::HandleMessage(const platform::TPostedMessage& message) {
    if (message.Msg != MsgDebugLine) return;
    GuardedVoid("TfDebugForm", "WMDisplayMessage", {}, [&] {
        // With 10000 lines held, the next one empties the list, adds the dots as a sign of the
        // cut, and then itself, leaving Lines at 2. The test is >= because ShowScreenInfos adds
        // lines without this check and can pass the limit.
        if (Lines >= kDebugWindowMaxLines) {
            Clear();
            AddLine(".....");
        }
        // The time is that of handling on the window's thread, not of sending, so lines that
        // waited in the queue show a later time.
        const std::string prefix =
            ("[" + SafeFormatDateTime(FormatSettings().LongTimeFormat, NowDateTime()) + "]  ").substr(0, 255);
        std::string text;
        // A message whose text cannot be read still leaves a line, marked "?", instead of
        // vanishing.
        AddLine(TWinMessages().ReadMsg(message, text) ? prefix + text : prefix + "?");
    });
}

void TfDebugForm::AddLine(const std::string& line) {
    // Plain text: a line holding "<", "&" or quotes shows them as they are.
    QTextCursor cursor(RichEdit1->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block, which the first line fills; later lines open their
    // own. Block n is thus line n, which LineText relies on, as long as a line holds no breaks
    // itself.
    if (Lines > 0) cursor.insertBlock();
    cursor.insertText(platform::FromMessageText(line));
    // Moves the view's cursor to the end, which drops any selection and lets the next call scroll
    // to the new line.
    RichEdit1->setTextCursor(cursor);
    RichEdit1->ensureCursorVisible();
    ++Lines;
}

void TfDebugForm::Clear() {
    RichEdit1->clear();
    // Without this reset AddLine would open a new block after the empty one and leave a blank
    // first line.
    Lines = 0;
}

std::string TfDebugForm::LineText(int index) const {
    // An index out of range gives an invalid block, whose text is empty.
    return platform::ToWin1252(RichEdit1->document()->findBlockByNumber(index).text());
}

// Adds a heading and 14 rows, without time stamps. If no screen is found, the heading stands
// alone.
void TfDebugForm::ShowScreenInfos() {
    AddLine("---------- Screen info ----------");
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const auto mm = s->physicalSize();
    // Qt gives the geometry in device-independent pixels, so the ratio turns it into physical
    // ones: 1280 x 720 at 1.5 gives 1920 x 1080.
    const auto px = s->geometry().size() * s->devicePixelRatio();
    const double dpiX = s->physicalDotsPerInchX(), dpiY = s->physicalDotsPerInchY();
    // The relative width, height and diagonal of a pixel, on the scale of 36 for a square pixel.
    const int relW = 36;
    // Equal densities give 36 and a diagonal of 51 (50.9 rounded). With 96 across and 72 down the
    // height is 36 * 96 / 72 = 48 and the diagonal 60. A vertical density of 0 falls back to a
    // square pixel and avoids the division.
    const int relH = dpiY > 0 ? static_cast<int>(std::lround(36.0 * dpiX / dpiY)) : 36;
    const int diagonal = static_cast<int>(std::lround(std::sqrt(double(relW * relW + relH * relH))));
    // The values are long, and braced initialisation does not accept a double there, so the
    // fractional figures go through lround.
    const std::pair<const char*, long> rows[] = {{"HSize : ", std::lround(mm.width())},
                                                 {"WSize : ", std::lround(mm.height())},
                                                 {"HRes : ", px.width()},
                                                 {"VRes : ", px.height()},
                                                 {"XPixelsPerInch : ", std::lround(s->logicalDotsPerInchX())},
                                                 {"YPixelsPerInch : ", std::lround(s->logicalDotsPerInchY())},
                                                 {"RelativeW : ", relW},
                                                 {"RelativeH : ", relH},
                                                 {"Diagonal : ", diagonal},
                                                 {"DeviceSize : ", 0},
                                                 {"PHYSWIDTH : ", 0},
                                                 {"PHYSHEIGHT : ", 0},
                                                 {"PHYSOFFSETX : ", 0},
                                                 {"PHYSOFFSETY : ", 0}};
    for (const auto& [label, value] : rows)
        AddLine(label + std::to_string(value));
}

void TfDebugForm::ChooseFont() {
    QTextCursor cursor = RichEdit1->textCursor();
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, cursor.charFormat().font(), this, QStringLiteral("Font"),
                                              QFontDialog::DontUseNativeDialog);
    if (!ok) return;
    QTextCharFormat format;
    format.setFont(chosen);
    // Merging changes the characters selected in the view, for example the whole text after Copy.
    // Cancelling the dialog returns before this and changes nothing.
    cursor.mergeCharFormat(format);
}

} // namespace lu::foundation
