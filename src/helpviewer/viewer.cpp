#include "helpviewer/viewer.h"

#include "helpviewer/locate.h"
#include "platform/kernel/file_util.h"

#include <QMessageBox>

namespace help
{

Viewer::Viewer(std::string exe, std::string settings, std::vector<std::string> wanted)
    : exeDir(std::move(exe)), settingsDir(std::move(settings)), languages(std::move(wanted)),
      window(new HelpWindow)
{
}

Viewer::~Viewer()
{
    delete reportBox;
    delete window;
}

void Viewer::Handle(const Request &request)
{
    const std::string path = FindHelpFile(request.file, exeDir, settingsDir, languages);
    if (path.empty()) {
        Report("Cannot find the help file \"" + request.file + "\".");
        return;
    }
    std::string text;
    const kernel::FileRead read = kernel::ReadRegularFile(path, kMaxHelpFileBytes, text);
    if (read == kernel::FileRead::TooLarge) {
        Report("The help file \"" + path + "\" is damaged (larger than " +
               std::to_string(kMaxHelpFileBytes >> 20) + " MiB).");
        return;
    }
    if (read != kernel::FileRead::Ok) {
        Report("Cannot read the help file \"" + path + "\".");
        return;
    }
    // A file read before keeps its history; a new or changed one starts afresh.
    if (path != window->Path() || text != loadedText) {
        HelpFile file;
        std::string error;
        if (!ParseHelpFile(text, file, error)) {
            Report("The help file \"" + path + "\" is damaged (" + error + ").");
            return;
        }
        loadedText = std::move(text);
        window->SetFile(std::move(file), path);
    }

    if (!request.context) {
        window->ShowContents();
    } else {
        const Topic *topic = window->File().ForContext(request.number);
        if (!topic) {
            if (window->CurrentTopic().empty())
                window->ShowContents();
            window->Raise();
            Report("There is no help topic for context " + std::to_string(request.number) +
                   " in \"" + path + "\".");
            return;
        }
        window->ShowTopic(topic->id);
    }
    window->Raise();
}

void Viewer::Report(const std::string &text)
{
    if (reportObserver)
        reportObserver(text);
    // One box at a time, showing the latest problem: a peer that sends bad
    // requests by the thousand gets one window, not thousands.
    if (!reportBox) {
        reportBox = new QMessageBox(QMessageBox::Warning, "Sonabar Help", QString(),
                                    QMessageBox::Ok, window->isVisible() ? window : nullptr);
        reportBox->setAttribute(Qt::WA_DeleteOnClose);
        reportBox->setModal(false);
    }
    QMessageBox *box = reportBox;
    box->setText(QString::fromStdString(text));
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace help
