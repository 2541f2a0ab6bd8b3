// The floor for the start benchmark: the least a Qt 6 Widgets program does to
// put one window on the screen.  With --text the window also shows a label,
// a button and a list, so it pays for the fonts as any window with words does.
// With --same it has what the player's window has: a menu bar of three menus,
// a list of 20 items, two labels and eight buttons.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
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

} // namespace

int main(int argc, char **argv)
{
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    const bool same = argc > 1 && std::strcmp(argv[1], "--same") == 0;
    QApplication app(argc, argv);
    if (same) {
        QMainWindow window;
        window.setWindowTitle("Bare window");
        AddSameWidgets(window);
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
