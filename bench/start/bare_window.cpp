// The floor for the start benchmark: the least a Qt 6 Widgets program does to
// put one window on the screen.  With --text the window also shows a label,
// a button and a list, so it pays for the fonts as any window with words does.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

int main(int argc, char **argv)
{
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication app(argc, argv);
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
