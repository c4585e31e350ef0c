// The baseline: a Qt Widgets program that shows one window and closes it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(800, 600);
    w.show();
    QApplication::processEvents();
    w.close();
    return 0;
}
