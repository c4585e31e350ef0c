#include "shell/ProjectArgs.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));

    const kestro::ProjectArgs args = kestro::parseProjectArgs(app.arguments(), QCoreApplication::applicationDirPath());
    if (!args.error.isEmpty()) {
        std::fprintf(stderr, "kestro: %s\n", qPrintable(args.error));
        return 2;
    }
    kestro::Startup startup(args);
    if (!startup.run())
        return 1;
    startup.mainWindow()->show();
    return app.exec();
}
