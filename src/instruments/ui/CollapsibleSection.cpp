/*
 * Keeps a checkable header button and the frame under it in step. The button's checked state is
 * the single record of whether the section is open: clicks and calls to SetExpanded both end
 * there, and IsExpanded reads it.
 */
#include "instruments/ui/CollapsibleSection.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace lu::instruments {

TCollapsibleSection::TCollapsibleSection(const QString& caption, QWidget* parent) : QWidget(parent) {
    Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    FHeader = new QToolButton(this);
    FHeader->setText(caption);
    FHeader->setCheckable(true);
    FHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FHeader->setArrowType(Qt::RightArrow);
    FHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = FHeader->font();
    f.setBold(true);
    FHeader->setFont(f);
    Layout->addWidget(FHeader);
    connect(FHeader, &QToolButton::toggled, this, [this](bool on) { SetExpanded(on); });
}

void TCollapsibleSection::SetContent(QWidget* content) {
    FContent = content;
    content->setParent(this);
    Layout->addWidget(content);
    // Content added late takes over the state the header already has.
    content->setVisible(IsExpanded());
}

void TCollapsibleSection::SetExpanded(bool expanded) {
    // setChecked emits toggled, which calls SetExpanded again; by then the states agree, so the
    // nesting stops after one level.
    if (FHeader->isChecked() != expanded) FHeader->setChecked(expanded); // comes back here
    FHeader->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    if (FContent) FContent->setVisible(expanded);
}

bool TCollapsibleSection::IsExpanded() const {
    return FHeader->isChecked();
}

void TCollapsibleSection::SetBarEnabled(bool enabled) {
    FHeader->setEnabled(enabled);
    QPalette p = FHeader->palette();
    p.setColor(QPalette::ButtonText, enabled ? QColor(Qt::black) : QColor(128, 128, 128));
    FHeader->setPalette(p);
    // Disabling greys the content but does not fold it, so an open section stays open.
    if (FContent) FContent->setEnabled(enabled);
}

} // namespace lu::instruments
