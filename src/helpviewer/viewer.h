// What the viewer does with a request: find and read the file, show the
// topic asked for, or say in a window of its own why it cannot.
#pragma once

#include "helpviewer/help_window.h"
#include "helpviewer/instance.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QMessageBox;

namespace help
{

class Viewer : public QObject
{
    Q_OBJECT
public:
    // exeDir and settingsDir are where the file is looked for (locate.h).
    Viewer(std::string exeDir, std::string settingsDir);
    ~Viewer() override;

    void Handle(const Request &request);

    HelpWindow &Window() { return *window; }
    // Receives each problem as it is reported (for tests); the box is shown
    // either way.
    void SetReportObserver(std::function<void(const std::string &)> observer)
    {
        reportObserver = std::move(observer);
    }

private:
    void Report(const std::string &text);

    std::string exeDir, settingsDir;
    HelpWindow *window;
    QPointer<QMessageBox> reportBox; // the one problem shown, while it is open
    std::string loadedText;
    std::function<void(const std::string &)> reportObserver;
};

} // namespace help
