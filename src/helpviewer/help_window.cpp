#include "helpviewer/help_window.h"

#include "helpviewer/markdown.h"
#include "platform/kernel/file_util.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>

namespace help
{

namespace
{

const std::string NoTopic;
constexpr int IdRole = Qt::UserRole;
constexpr const char *kTooLongNote = "*(The rest of this topic is too long to show.)*";

// An image beyond this is not shown: far more than a help picture needs.
constexpr std::size_t kMaxImageBytes = std::size_t(4) << 20;

// Of a longer topic the window shows the start: the toolkit's layout of
// megabytes of text takes seconds, and no real topic comes near this.
constexpr std::size_t kMaxShownBytes = std::size_t(256) << 10;

std::string ShownMarkdown(const Topic &topic)
{
    std::string shown = "# " + topic.title + "\n\n";
    if (topic.body.size() <= kMaxShownBytes)
        return shown + topic.body;
    std::size_t cut = topic.body.rfind('\n', kMaxShownBytes);
    if (cut == std::string::npos || cut < kMaxShownBytes / 2) {
        cut = kMaxShownBytes;
        while (cut > 0 && (static_cast<unsigned char>(topic.body[cut]) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 sequence
    }
    return shown + topic.body.substr(0, cut) + "\n\n" + kTooLongNote + "\n";
}

} // namespace

// The topic view.  It loads images only, each from a regular file of
// bounded size, named relative to the help file's folder: a name such as
// /dev/zero or a FIFO shows no picture instead of filling memory or waiting
// for good.
class TopicBrowser : public QTextBrowser
{
public:
    void SetFolder(std::string folder) { folder_ = std::move(folder); }

    // Never null: for a null answer the document would read the file itself.
    QVariant loadResource(int type, const QUrl &url) override
    {
        return QByteArray::fromStdString(type == QTextDocument::ImageResource ? Image(url) : "");
    }

private:
    std::string Image(const QUrl &url) const
    {
        std::string path;
        if (url.isLocalFile())
            path = url.toLocalFile().toStdString();
        else if (url.scheme().isEmpty())
            path = url.path().toStdString();
        if (path.empty())
            return {};
        if (path.front() != '/')
            path = folder_ + "/" + path;
        std::string bytes;
        kernel::ReadRegularFile(path, kMaxImageBytes, bytes); // empty unless it could
        return bytes;
    }

    std::string folder_ = ".";
};

HelpWindow::HelpWindow()
{
    setObjectName("SonabarHelp");
    setWindowIcon(QIcon(":/sonabar-help/sonabar-48.png"));
    QToolBar *bar = addToolBar("Navigation");
    bar->setMovable(false);
    QAction *contents = bar->addAction("&Contents", this, &HelpWindow::ShowContents);
    contents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    backAction = bar->addAction("&Back", this, &HelpWindow::Back);
    backAction->setShortcut(QKeySequence::Back);
    forwardAction = bar->addAction("&Forward", this, &HelpWindow::Forward);
    forwardAction->setShortcut(QKeySequence::Forward);
    bar->addSeparator();
    searchBox = new QLineEdit;
    searchBox->setPlaceholderText("Search");
    searchBox->setClearButtonEnabled(true);
    searchBox->setAccessibleName("Search");
    bar->addWidget(searchBox);
    connect(searchBox, &QLineEdit::textChanged, this, &HelpWindow::Search);
    // Enter shows the best match.
    connect(searchBox, &QLineEdit::returnPressed, this, [this] {
        if (topicList->count() > 0)
            ShowTopic(topicList->item(0)->data(IdRole).toString().toStdString());
    });

    auto *split = new QSplitter;
    topicList = new QListWidget;
    topicList->setAccessibleName("Topics");
    browser = new TopicBrowser;
    browser->setOpenLinks(false);
    split->addWidget(topicList);
    split->addWidget(browser);
    split->setStretchFactor(1, 3);
    setCentralWidget(split);
    resize(760, 520);

    connect(topicList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        ShowTopic(item->data(IdRole).toString().toStdString());
    });
    connect(topicList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        ShowTopic(item->data(IdRole).toString().toStdString());
    });
    connect(browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // Only links between topics; the file names no outside addresses.
        if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment())
            ShowTopic(url.fragment().toStdString());
    });
    UpdateButtons();
}

void HelpWindow::SetFile(HelpFile newFile, const std::string &newPath)
{
    file = std::move(newFile);
    path = newPath;
    browser->SetFolder(kernel::DirName(path));
    history.clear();
    position = 0;
    Search(searchBox->text());
    ShowContents();
}

void HelpWindow::ShowTopic(const std::string &id)
{
    if (!file.Find(id))
        return;
    if (!history.empty() && history[position] == id) {
        Display(id);
        return;
    }
    if (!history.empty())
        history.resize(position + 1);
    history.push_back(id);
    position = history.size() - 1;
    Display(id);
}

void HelpWindow::Back()
{
    if (position == 0 || history.empty())
        return;
    --position;
    Display(history[position]);
}

void HelpWindow::Forward()
{
    if (position + 1 >= history.size())
        return;
    ++position;
    Display(history[position]);
}

void HelpWindow::Search(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        std::vector<std::string> all;
        for (const Topic &t : file.topics)
            all.push_back(t.id);
        FillList(all);
        return;
    }
    FillList(file.Search(text.toStdString()));
}

void HelpWindow::Raise()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

const std::string &HelpWindow::CurrentTopic() const
{
    return history.empty() ? NoTopic : history[position];
}

void HelpWindow::Display(const std::string &id)
{
    const Topic *topic = file.Find(id);
    if (!topic)
        return;
    browser->setHtml(QString::fromStdString(MarkdownToHtml(ShownMarkdown(*topic))));
    setWindowTitle(QString::fromStdString(topic->title + " - Sonabar Help"));
    for (int i = 0; i < topicList->count(); ++i)
        if (topicList->item(i)->data(IdRole).toString().toStdString() == id)
            topicList->setCurrentRow(i);
    UpdateButtons();
}

void HelpWindow::FillList(const std::vector<std::string> &ids)
{
    topicList->clear();
    for (const std::string &id : ids) {
        const Topic *topic = file.Find(id);
        if (!topic)
            continue;
        auto *item = new QListWidgetItem(QString::fromStdString(topic->title), topicList);
        item->setData(IdRole, QString::fromStdString(id));
        if (id == CurrentTopic())
            topicList->setCurrentItem(item);
    }
}

void HelpWindow::UpdateButtons()
{
    backAction->setEnabled(position > 0 && !history.empty());
    forwardAction->setEnabled(position + 1 < history.size());
}

} // namespace help
