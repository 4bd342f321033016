/*
 * Shows a modal warning made of the caller's text, two fixed lines and a box that decides whether
 * the warning comes again. ShowCurrentLimitBoardsForm creates the form, sets the text and blocks
 * until the form closes. The constructor reads the user setting behind the box, and done stores
 * it.
 */
#include "experiments/ui/CurrentLimitBoardsForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/LuException.h"
#include "foundation/UserSettings.h"
#include "platform/ui/QtText.h"

namespace lu::experiments {

TfMsgCurrentLimitBoards::TfMsgCurrentLimitBoards(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fMsgCurrentLimitBoards"));
    setWindowTitle(QStringLiteral("Warning"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    top->addWidget(image, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    texts->addWidget(lblMessage);
    auto* label1 = new QLabel(QStringLiteral("In certain conditions, this limit can be passed."), this);
    label1->setObjectName(QStringLiteral("Label1"));
    texts->addWidget(label1);
    auto* label2 = new QLabel(QStringLiteral("Please consult the manual for more information !"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    texts->addWidget(label2);
    top->addLayout(texts);
    layout->addLayout(top);
    auto* bottom = new QHBoxLayout;
    ckbShowMessage = new QCheckBox(QStringLiteral("Show message next time"), this);
    ckbShowMessage->setObjectName(QStringLiteral("ckbShowMessage"));
    ckbShowMessage->setChecked(foundation::UserSettings().ShowTzboardWarning);
    bottom->addWidget(ckbShowMessage);
    bottom->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// The text arrives in the Windows-1252 code page and must be converted: byte 0xB5, for instance,
// is the micro sign there.
void TfMsgCurrentLimitBoards::SetMessage(const std::string& text) {
    lblMessage->setText(platform::FromWin1252(text));
}

// OK, Escape and the title bar's close button all end in QDialog::done, so this one override
// stores the box whichever way the form is left. The base call stands outside the guarded block
// because it is what ends exec.
void TfMsgCurrentLimitBoards::done(int result) {
    foundation::GuardedVoid("TfMsgCurrentLimitBoards", "FormClose", {}, [&] {
        foundation::UserSettings().ShowTzboardWarning = ckbShowMessage->isChecked();
    });
    QDialog::done(result);
}

void ShowCurrentLimitBoardsForm(const std::string& text) {
    // The form lives on the stack, which works because exec returns only once it is closed.
    TfMsgCurrentLimitBoards form;
    form.SetMessage(text);
    form.exec();
}

} // namespace lu::experiments
