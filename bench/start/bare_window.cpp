// The floor for the start benchmark: the least a Qt 6 Widgets program does to
// put one window on the screen.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare window");
    window.resize(320, 240);
    window.show();
    return app.exec();
}
