// The floor for the start benchmark: the least a Qt 6 Widgets program does to
// put one window on the screen.  With --text the window also shows a label,
// a button and a list, so it pays for the fonts as any window with words does.
// With --same it has what the player's window has: a menu bar of three menus,
// a list of 20 items, two labels and eight buttons.  With --viewer it has what
// the help viewer's window has: a tool bar of three actions and a search box
// with its clear button, a list of 19 topics beside a text view showing a
// page like the help file's contents topic (a heading, bold lines, 15 links).
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

namespace
{

void AddSameWidgets(QMainWindow &window)
{
    for (const char *title : {"&File", "&Options", "&Help"}) {
        QMenu *menu = window.menuBar()->addMenu(title);
        for (int i = 1; i <= 4; ++i)
            menu->addAction(QString("Item &%1").arg(i));
    }
    auto *central = new QWidget;
    auto *grid = new QGridLayout(central);
    grid->addWidget(new QLabel("Directory"), 0, 0, 1, 2);
    auto *list = new QListWidget;
    for (int i = 0; i < 20; ++i)
        list->addItem(QString("CHIME%1.WAV").arg(i));
    grid->addWidget(list, 1, 0, 9, 1);
    for (int i = 0; i < 8; ++i)
        grid->addWidget(new QPushButton(QString("Button &%1").arg(i + 1)), 1 + i, 1);
    grid->addWidget(new QLabel("20 .WAV Files"), 9, 1);
    window.setCentralWidget(central);
}

void AddViewerWidgets(QMainWindow &window)
{
    QToolBar *bar = window.addToolBar("Navigation");
    bar->setMovable(false);
    for (const char *title : {"&Contents", "&Back", "&Forward"})
        bar->addAction(title);
    bar->addSeparator();
    auto *search = new QLineEdit;
    search->setPlaceholderText("Search");
    search->setClearButtonEnabled(true);
    bar->addWidget(search);
    auto *split = new QSplitter;
    auto *topics = new QListWidget;
    for (int i = 0; i < 19; ++i)
        topics->addItem(QString("The topic number %1").arg(i + 1));
    QString page = "<h1>Contents</h1><p>The program plays the sound files of one folder, the "
                   "tracks of a disc, or the files named in a list.</p><p><b>Using it</b></p><ul>";
    for (int i = 0; i < 12; ++i)
        page +=
            QString("<li><a href=\"#t%1\">The topic number %1 and its part</a></li>").arg(i + 1);
    page += "</ul><p><b>Setting it up</b></p><ul>";
    for (int i = 12; i < 15; ++i)
        page += QString("<li><a href=\"#t%1\">The topic number %1</a></li>").arg(i + 1);
    page += "</ul><p>Type words into the search box above to find every topic that holds them.</p>";
    auto *text = new QTextBrowser;
    text->setHtml(page);
    split->addWidget(topics);
    split->addWidget(text);
    split->setStretchFactor(1, 3);
    window.setCentralWidget(split);
    window.resize(760, 520);
}

} // namespace

int main(int argc, char **argv)
{
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    const bool same = argc > 1 && std::strcmp(argv[1], "--same") == 0;
    const bool viewer = argc > 1 && std::strcmp(argv[1], "--viewer") == 0;
    QApplication app(argc, argv);
    if (same || viewer) {
        QMainWindow window;
        window.setWindowTitle("Bare window");
        if (same)
            AddSameWidgets(window);
        else
            AddViewerWidgets(window);
        window.show();
        return app.exec();
    }
    QWidget window;
    window.setWindowTitle("Bare window");
    window.resize(320, 240);
    if (text) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel("Some words in a label"));
        auto *list = new QListWidget;
        list->addItems({"first", "second", "third"});
        layout->addWidget(list);
        layout->addWidget(new QPushButton("&Play"));
    }
    window.show();
    return app.exec();
}
