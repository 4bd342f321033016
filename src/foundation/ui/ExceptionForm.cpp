/*
 * Shows an error report in a modal dialog of fixed size whose log part can be folded away.
 * ShowDetails switches between two heights and stores the choice in a flag shared by all dialogs
 * of the process, so the next one opens as the last was left. ShowErrorDialog builds the dialog,
 * fills in the report and waits until it is closed.
 */
#include "foundation/ui/ExceptionForm.h"

#include "foundation/LuException.h"
#include "platform/ui/QtText.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <atomic>

namespace lu::foundation {
namespace {

constexpr int kClientWidth = 520;
constexpr int kHeightWithDetails = 390;
constexpr int kHeightWithoutDetails = 149;

// Lives outside the dialog because each error creates a new one; details start hidden.
std::atomic<bool> gDetailsShown{false};

QLabel* AddLabel(QWidget* parent, const char* text, int x, int y, int w, int h) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setGeometry(x, y, w, h);
    l->setWordWrap(true);
    return l;
}

} // namespace

TfException::TfException(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fException"));
    setWindowTitle(QStringLiteral("Application error"));

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(12, 12, 32, 32);
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));

    AddLabel(this, "An unexpected error occured in the application.", 56, 10, 452, 18);
    AddLabel(this, "The requested action was not performed.", 56, 30, 452, 18);
    AddLabel(this,
             "Try alternative method for performing the action, or restart the application and try again.",
             56, 50, 452, 34);
    AddLabel(this, "Description", 12, 124, 120, 18);

    btndetails = new QPushButton(this);
    btndetails->setObjectName(QStringLiteral("btndetails"));
    // The button spans x 288 to 408 and OK spans 416 to 508, which leaves a gap of 8 and a right
    // margin of 12.
    btndetails->setGeometry(kClientWidth - 232, 112, 120, 28);
    // Buttons in a QDialog are auto-default, so with the focus here Enter would press this one;
    // switching that off leaves Enter to OK.
    btndetails->setAutoDefault(false);
    connect(btndetails, &QPushButton::clicked, this, [this] { ShowDetails(!gDetailsShown.load()); });

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(kClientWidth - 104, 112, 92, 28);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    mmLog = new QPlainTextEdit(this);
    mmLog->setObjectName(QStringLiteral("mmLog"));
    mmLog->setReadOnly(true);
    mmLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The log starts at y 153, below the folded height of 149, and is 390 - 149 - 16 = 225 high.
    // It ends at 378, 12 above the bottom of the unfolded dialog.
    mmLog->setGeometry(12, kHeightWithoutDetails + 4, kClientWidth - 24,
                       kHeightWithDetails - kHeightWithoutDetails - 16);

    // Comes last because it uses both mmLog and btndetails; it also gives the button its first
    // caption and the dialog its size.
    ShowDetails(gDetailsShown.load());
}

void TfException::ShowDetails(bool show) {
    mmLog->setVisible(show);
    if (show) {
        // A fixed size also stops the user from resizing, which the absolute positions of the
        // controls would not follow.
        setFixedSize(kClientWidth, kHeightWithDetails);
        btndetails->setText(QStringLiteral("Hide details <<"));
    } else {
        setFixedSize(kClientWidth, kHeightWithoutDetails);
        btndetails->setText(QStringLiteral("Show details >>"));
    }
    gDetailsShown.store(show);
}

void TfException::SetReportLines(const std::vector<std::string>& lines) {
    QStringList list;
    for (const auto& l : lines)
        list << platform::FromWin1252(l);
    // Replaces the earlier report rather than adding to it; an empty list clears the log.
    mmLog->setPlainText(list.join(QLatin1Char('\n')));
}

bool TfException::DetailsShown() {
    return gDetailsShown.load();
}

void ShowErrorDialog(const std::vector<std::string>& reportLines) {
    TfException dialog(nullptr);
    dialog.SetReportLines(reportLines);
    // Runs its own event loop and returns when the dialog closes, so the local object lives long
    // enough. Events for the rest of the application are still handled meanwhile.
    dialog.exec();
}

} // namespace lu::foundation
