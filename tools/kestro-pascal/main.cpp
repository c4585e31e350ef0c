// Runs one Pascal-syntax program: Write/WriteLn go to standard output.
// Exit 0 on success, 1 on a compile error, 2 on an uncaught run-time error.

#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/Library.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <string>

using namespace kestro;
using namespace kestro::pascal;

namespace {

void out(const QString& s)
{
    const QByteArray b = s.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

Variant write(VariantArray& a)
{
    QString s;
    for (const Variant& v : a) s += v.toString();
    out(s);
    return Variant();
}

// A table, read when a program first names them: a program that writes
// nothing does not pay for the long signatures.
void registerOutput(Engine& e)
{
    // any reasonable number of values of any type, as the classic Write takes
    static const std::string params = [] {
        std::string p;
        for (int i = 1; i <= 32; ++i) p += (i > 1 ? "; A" : "(A") + std::to_string(i) + ": Variant = ''";
        return p + ')';
    }();
    static const std::string writeSignature = "procedure Write" + params, writeLnSignature = "procedure WriteLn" + params;
    static const std::vector<FunctionRow> rows = {
        {writeSignature.c_str(), write},
        {writeLnSignature.c_str(), [](VariantArray& a) {
             write(a);
             out(QStringLiteral("\n"));
             return Variant();
         }},
    };
    e.addFunctions(rows);
}

} // namespace

int main(int argc, char** argv)
{
    // No application object: nothing the engine or the library does here
    // needs one, and making it is a good part of a short program's run.
    // Message boxes still carry the name the application would have had.
    QCoreApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).baseName());
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestro-pascal FILE.pas\n");
        return 64;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read the file\n", argv[1]);
        return 66;
    }
    Engine engine;
    // the library every project script sees; the runtime's own classes
    // (forms, controls, reports) come with a project, not here. Made when the
    // program first names something: an empty one does not wait for it.
    engine.installLater([](Engine& e) {
        installLibrary(e);
        registerOutput(e);
    });
    engine.addIncludePath(QFileInfo(path).absolutePath());
    engine.setSource(QString::fromUtf8(f.readAll()), QFileInfo(path).fileName());
    if (!engine.compile()) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", qPrintable(engine.errorPosition()), qPrintable(engine.errorMessage()));
        return 1;
    }
    try {
        engine.execute();
    } catch (const ScriptError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n  at %s %s\n", qPrintable(e.className), qPrintable(e.message),
                     qPrintable(e.unit), qPrintable(e.position));
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
