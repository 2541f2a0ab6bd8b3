#include "helpviewer/viewer.h"

#include "helpviewer/locate.h"
#include "platform/kernel/catalogue.h"
#include "platform/kernel/file_util.h"

#include <QMessageBox>

namespace help
{

Viewer::Viewer(std::string exe, std::string settings)
    : exeDir(std::move(exe)), settingsDir(std::move(settings)), window(new HelpWindow)
{
}

Viewer::~Viewer()
{
    // Null once the box has closed and deleted itself; deleting null does nothing.
    delete reportBox;
    delete window;
}

void Viewer::Handle(const Request &request)
{
    const std::string path =
        FindHelpFile(request.file, exeDir, settingsDir, kernel::MessageLanguages());
    if (path.empty()) {
        // Translators: the help viewer's box; %s is the help file's name.
        Report(kernel::FormatText(kernel::Translate(N_("Cannot find the help file \"%s\".")),
                                  request.file.c_str()));
        return;
    }
    std::string text;
    const kernel::FileRead read = kernel::ReadRegularFile(path, kMaxHelpFileBytes, text);
    if (read == kernel::FileRead::TooLarge) {
        // Translators: the help viewer's box; %s is the help file's path, %d a
        // number of mebibytes.
        const char *format = N_("The help file \"%s\" is damaged (larger than %d MiB).");
        Report(kernel::FormatText(kernel::Translate(format), path.c_str(),
                                  static_cast<int>(kMaxHelpFileBytes >> 20)));
        return;
    }
    if (read != kernel::FileRead::Ok) {
        // Translators: the help viewer's box; %s is the help file's path.
        Report(kernel::FormatText(kernel::Translate(N_("Cannot read the help file \"%s\".")),
                                  path.c_str()));
        return;
    }
    // A file read before keeps its history; a new or changed one starts afresh.
    if (path != window->Path() || text != loadedText) {
        HelpFile file;
        std::string error;
        if (!ParseHelpFile(text, file, error)) {
            // Translators: the help viewer's box; the first %s is the help
            // file's path, the second what is wrong with it, in English.
            const char *format = N_("The help file \"%s\" is damaged (%s).");
            Report(kernel::FormatText(kernel::Translate(format), path.c_str(), error.c_str()));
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
            // Translators: the help viewer's box; %ld is the context number
            // the program asked for, %s the help file's path.
            const char *format = N_("There is no help topic for context %ld in \"%s\".");
            Report(kernel::FormatText(kernel::Translate(format), static_cast<long>(request.number),
                                      path.c_str()));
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
        // Translators: the caption of the help viewer's boxes.
        const char *caption = N_("Sonabar Help");
        reportBox =
            new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kernel::Translate(caption)),
                            QString(), QMessageBox::Ok, window->isVisible() ? window : nullptr);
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
