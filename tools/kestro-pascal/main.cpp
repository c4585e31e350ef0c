// Runs one Pascal-syntax program: Write/WriteLn go to standard output.
// Exit 0 on success, 1 on a compile error, 2 on an uncaught run-time error.

#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/Library.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// The whole file, read with plain calls: a file object would bring in a good
// part of the I/O classes' code, which a short program's start pays for.
bool readFile(const char* path, QByteArray& out)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    if (ok && st.st_size > 0) out.reserve(qsizetype(st.st_size));
    char buf[16384];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) out.append(buf, qsizetype(n));
        else if (n == 0) break;
        else ok = errno == EINTR;
    }
    ::close(fd);
    return ok;
}

// The folder includes are looked for in, made absolute, and the file's own
// name, the unit errors are reported against.
std::pair<QString, QString> folderAndName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    if (!folder.startsWith(u'/')) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) folder = QString::fromLocal8Bit(cwd) + u'/' + folder;
    }
    return {folder, path.mid(slash + 1)};
}

// Compiles and runs the file; its exit code. The engine, and with it every
// object the program made and did not free, is gone when this returns.
int run(const char* file, const QByteArray& program)
{
    QByteArray source;
    if (!readFile(file, source)) {
        std::fprintf(stderr, "%s: cannot read the file\n", file);
        return 66;
    }
    Engine engine;
    // the library every project script sees; the runtime's own classes
    // (forms, controls, reports) come with a project, not here. Made when the
    // program first names something: an empty one does not wait for it.
    engine.installLater([program](Engine& e) {
        // message boxes carry the name the application would have had
        QCoreApplication::setApplicationName(QString::fromLocal8Bit(program));
        installLibrary(e);
        registerOutput(e);
    });
    const auto [folder, name] = folderAndName(QString::fromLocal8Bit(file));
    engine.addIncludePath(folder);
    engine.setSource(QString::fromUtf8(source), name);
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
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // No application object: nothing the engine or the library does here
    // needs one, and making it is a good part of a short program's run.
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestro-pascal FILE.pas\n");
        return 64;
    }
    const char* base = std::strrchr(argv[0], '/');
    QByteArray program(base ? base + 1 : argv[0]);
    program.truncate(program.indexOf('.') < 0 ? program.size() : program.indexOf('.'));
    const int code = run(argv[1], program);
    // What the program made is freed by now and its output is flushed here;
    // the libraries' teardown at exit would only free memory the system takes
    // back anyway, and the pages it touches are a good part of a short run.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
