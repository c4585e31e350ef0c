#include "platform/ui/UiScreen.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>

// Every test program runs with a real (offscreen) QApplication, so widget
// tests and plain tests share one main. Boxes are logged and answered, never
// shown: a test that forgets to set up the log must not hang on a modal box.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("KESTRO_UI_LOG"))
        qputenv("KESTRO_UI_LOG", QDir::temp().filePath(QStringLiteral("kestro-test-ui-%1.log")
                                                          .arg(QCoreApplication::applicationPid())).toUtf8());
    // the web view modules need contexts shared from the start
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    kestro::installUiScreen(); // the tests of shown boxes switch the log off
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
