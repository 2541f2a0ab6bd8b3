#include "helpviewer/help_window.h"

#include "helpviewer/markdown.h"
#include "platform/kernel/catalogue.h"
#include "platform/kernel/file_util.h"
#include "platform/kernel/text.h"
#include "platform/user/lazy_icon.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QResource>
#include <QScreen>
#include <QSplitter>
#include <QStyleHints>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>

namespace help
{

namespace
{

const std::string NoTopic;
constexpr int IdRole = Qt::UserRole;
// Translators: the help viewer's note at the end of a topic cut short; the
// stars make it italic.
constexpr const char *kTooLongNote = N_("*(The rest of this topic is too long to show.)*");

// One of the viewer's own texts, as the user reads it.
QString Shown(const char *english)
{
    return QString::fromUtf8(kernel::Translate(english));
}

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
        cut = kernel::CharacterStart(topic.body, kMaxShownBytes); // not inside a character
    }
    return shown + topic.body.substr(0, cut) + "\n\n" + kernel::Translate(kTooLongNote) + "\n";
}

// The text a search reads in a shown document: its raw text with the
// characters that separate paragraphs, lines and pictures made blanks, so
// that no word runs across them.
QString SearchableText(const QTextDocument &document)
{
    QString text = document.toRawText();
    for (QChar &c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
            c == QChar::ObjectReplacementCharacter || c == QChar::Nbsp)
            c = u' ';
    return text;
}

// The UTF-16 position of each UTF-8 byte offset of text, and one past the end.
std::vector<int> Utf16Positions(const QString &text)
{
    std::vector<int> positions;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            bytes = 4;
        positions.insert(positions.end(), bytes, i);
        if (bytes == 4)
            ++i;
    }
    positions.push_back(text.size());
    return positions;
}

// The window's icon, decoded without the toolkit's image reader, which would
// load every image plugin for it (the picture is stored uncompressed).
QIcon WindowIcon()
{
    const QResource picture(QStringLiteral(":/sonabar-help/sonabar-48.png"));
    if (!picture.isValid() || picture.compressionAlgorithm() != QResource::NoCompression)
        return {};
    return user::LazyIcon({{picture.data(), std::size_t(picture.size())}});
}

// Room for the window manager's frame before it has drawn one.
QMargins FrameAllowance(const QFontMetrics &metrics)
{
    const int side = metrics.height() / 2;
    return {side, 2 * metrics.height(), side, side};
}

} // namespace

QRect FitFrame(QSize frame, const QRect &available)
{
    const QSize size = frame.boundedTo(available.size());
    return {available.left() + (available.width() - size.width()) / 2,
            available.top() + (available.height() - size.height()) / 2, size.width(),
            size.height()};
}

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
    // A steady text cursor: a blinking one wakes the idle viewer twice a
    // second for as long as the search box has the focus.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    setWindowIcon(WindowIcon());
    // Translators: the help viewer's tool bar, named in its context menu.
    QToolBar *bar = addToolBar(Shown(N_("Navigation")));
    bar->setMovable(false);
    // Translators: the help viewer's tool bar buttons; their mnemonics must
    // differ from each other.
    QAction *contents = bar->addAction(Shown(N_("&Contents")), this, &HelpWindow::ShowContents);
    contents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    // Translators: the help viewer's tool bar button.
    backAction = bar->addAction(Shown(N_("&Back")), this, &HelpWindow::Back);
    backAction->setShortcut(QKeySequence::Back);
    // Translators: the help viewer's tool bar button.
    forwardAction = bar->addAction(Shown(N_("&Forward")), this, &HelpWindow::Forward);
    forwardAction->setShortcut(QKeySequence::Forward);
    bar->addSeparator();
    // Keys of the window's own: Escape and Ctrl+W close it, Ctrl+F goes to
    // the search box.
    // Translators: the help viewer's key actions, named to assistive technology.
    auto *close = new QAction(Shown(N_("Close")), this);
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
    // Translators: the help viewer's key action, named to assistive technology.
    auto *find = new QAction(Shown(N_("Find")), this);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(find, &QAction::triggered, this, [this] {
        searchBox->setFocus(Qt::ShortcutFocusReason);
        searchBox->selectAll();
    });
    addAction(find);
    searchBox = new QLineEdit;
    // Translators: the help viewer's search box, shown while it is empty.
    searchBox->setPlaceholderText(Shown(N_("Search")));
    searchBox->setClearButtonEnabled(true);
    searchBox->setAccessibleName(Shown(N_("Search")));
    bar->addWidget(searchBox);
    connect(searchBox, &QLineEdit::textChanged, this, &HelpWindow::Search);
    // Enter shows the best match.
    connect(searchBox, &QLineEdit::returnPressed, this, [this] {
        if (topicList->count() > 0)
            ShowTopic(topicList->item(0)->data(IdRole).toString().toStdString());
    });

    auto *split = new QSplitter;
    topicList = new QListWidget;
    // Translators: the help viewer's list of topics, named to assistive technology.
    topicList->setAccessibleName(Shown(N_("Topics")));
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
        MarkSearchHits();
        return;
    }
    FillList(file.Search(text.toStdString()));
    MarkSearchHits();
}

void HelpWindow::Raise()
{
    if (!placed) {
        PlaceOnScreen();
        placed = true;
    }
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
    MarkSearchHits();
    // Translators: the help viewer's caption; %s is the topic's title.
    const char *caption = N_("%s - Sonabar Help");
    setWindowTitle(QString::fromStdString(
        kernel::FormatText(kernel::Translate(caption), topic->title.c_str())));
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

void HelpWindow::MarkSearchHits()
{
    QList<QTextEdit::ExtraSelection> marks;
    const QString query = searchBox->text();
    if (!query.trimmed().isEmpty()) {
        const QString text = SearchableText(*browser->document());
        const std::string bytes = text.toStdString();
        const std::vector<int> at = Utf16Positions(text);
        QTextCharFormat format;
        format.setBackground(palette().highlight());
        format.setForeground(palette().highlightedText());
        // A stray surrogate encodes otherwise than counted: no marks then.
        const std::vector<WordHit> hits = at.size() == bytes.size() + 1
                                              ? WordHits(bytes, query.toStdString())
                                              : std::vector<WordHit>();
        for (const WordHit &hit : hits) {
            QTextCursor cursor(browser->document());
            cursor.setPosition(at[hit.start]);
            cursor.setPosition(at[hit.start + hit.length], QTextCursor::KeepAnchor);
            marks.append({cursor, format});
        }
    }
    browser->setExtraSelections(marks);
}

void HelpWindow::PlaceOnScreen()
{
    // The viewer is a program of its own and is not told where the player
    // is; the player is where the pointer was when help was asked for.  The
    // pointer's place is a round trip to the display: with one screen there
    // is nothing to choose.
    QScreen *screen =
        QGuiApplication::screens().size() > 1 ? QGuiApplication::screenAt(QCursor::pos()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect outside = frameGeometry(), inside = geometry();
    QMargins frame(inside.left() - outside.left(), inside.top() - outside.top(),
                   outside.right() - inside.right(), outside.bottom() - inside.bottom());
    if (frame.isNull())
        frame = FrameAllowance(fontMetrics());
    const QSize outer = size().grownBy(frame);
    const QRect target = FitFrame(outer, screen->availableGeometry());
    resize(target.size().shrunkBy(frame));
    move(target.topLeft()); // a window's position is its frame's
}

void HelpWindow::UpdateButtons()
{
    backAction->setEnabled(position > 0 && !history.empty());
    forwardAction->setEnabled(position + 1 < history.size());
}

} // namespace help
