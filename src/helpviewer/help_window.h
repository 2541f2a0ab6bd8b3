// The viewer's window: the topic list (the whole file, or what the search
// box finds), the topic itself with its links, Back and Forward.
#pragma once

#include "helpviewer/help_file.h"

#include <QMainWindow>
#include <QRect>

#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace help
{

class TopicBrowser;

// Where a window frame of this size goes on a screen whose free area is
// available: centred there, and shrunk to it where it is larger, so that
// the whole frame can be seen.
QRect FitFrame(QSize frame, const QRect &available);

class HelpWindow : public QMainWindow
{
    Q_OBJECT
public:
    HelpWindow();

    // Takes a newly read file; no topic of it is shown until one is asked for.
    void SetFile(HelpFile file, const std::string &path);
    // Shows a topic and makes it the newest step of the history.
    void ShowTopic(const std::string &id);
    void ShowContents() { ShowTopic(file.contents); }
    void Back();
    void Forward();
    // Fills the topic list with what the search box finds.
    void Search(const QString &text);
    // Brings the window up in front of the others; the first time, wholly
    // on the screen the user looks at.
    void Raise();

    const std::string &CurrentTopic() const;
    const std::string &Path() const { return path; }
    const HelpFile &File() const { return file; }

private:
    void Display(const std::string &id);
    void FillList(const std::vector<std::string> &ids);
    void UpdateButtons();
    void MarkSearchHits();
    void PlaceOnScreen();

    HelpFile file;
    std::string path;
    std::vector<std::string> history;
    std::size_t position = 0;
    bool placed = false;

    QAction *backAction;
    QAction *forwardAction;
    QLineEdit *searchBox;
    QListWidget *topicList;
    TopicBrowser *browser;
};

} // namespace help
