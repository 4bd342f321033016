#pragma once
// A bar of the instrument selection panel: a header button that folds and unfolds the frame under it.
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace lu::instruments {

class TCollapsibleSection : public QWidget {
public:
    TCollapsibleSection(const QString& caption, QWidget* parent = nullptr);

    // The frame shown under the header (owned by the section from now on).
    void SetContent(QWidget* content);
    QWidget* Content() const { return FContent; }
    void SetExpanded(bool expanded);
    bool IsExpanded() const;
    // A disabled bar draws its caption grey and cannot be unfolded.
    void SetBarEnabled(bool enabled);
    QToolButton* Header() const { return FHeader; }

private:
    QToolButton* FHeader = nullptr;
    QVBoxLayout* Layout = nullptr;
    QWidget* FContent = nullptr;
};

} // namespace lu::instruments
