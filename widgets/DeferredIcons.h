#pragma once

#include <QProxyStyle>

// The application's style: Fusion, whose icons of folders, files and the file dialog's toolbar
// are decoded when something first draws them, not when a widget takes them. Qt decodes every
// size of such an icon at once, and the two file dialogs the main window holds from the start
// take theirs when they are made: decoded then, those pictures cost more than the rest of the
// first frame, for dialogs the user may never open.
class DeferredIconStyle : public QProxyStyle {
public:
    // Takes `base`; Fusion when none is given.
    explicit DeferredIconStyle(QStyle* base = nullptr);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
