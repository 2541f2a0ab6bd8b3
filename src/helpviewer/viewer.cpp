#include "helpviewer/viewer.h"

#include "helpviewer/locate.h"

#include <QMessageBox>

#include <fstream>
#include <sstream>

namespace help
{

namespace
{

bool ReadWhole(const std::string &path, std::string &text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return !in.bad();
}

} // namespace

Viewer::Viewer(std::string exe, std::string settings)
    : exeDir(std::move(exe)), settingsDir(std::move(settings)), window(new HelpWindow)
{
}

Viewer::~Viewer()
{
    delete window;
}

void Viewer::Handle(const Request &request)
{
    const std::string path = FindHelpFile(request.file, exeDir, settingsDir);
    if (path.empty()) {
        Report("Cannot find the help file \"" + request.file + "\".");
        return;
    }
    std::string text;
    if (!ReadWhole(path, text)) {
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
    auto *box = new QMessageBox(QMessageBox::Warning, "Sonabar Help", QString::fromStdString(text),
                                QMessageBox::Ok, window->isVisible() ? window : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace help
