/*
 * Runs soffice, found on the PATH, to convert a file. It runs headless and without restoring
 * sessions, and keeps its user profile and temporary files inside the caller's folder. convert
 * blocks until the converter exits or two minutes pass, then checks that the expected output file
 * exists. Each failure becomes a DocxError naming the user's file.
 */
#include "platform/docx/Converter.h"

#include "platform/docx/Package.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace kestro::docx {

namespace {
// The PATH is searched on each call, so a converter installed while the program runs is found by
// the next call.
QString program() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }
constexpr int kLimitMs = 120000;
} // namespace

bool converterAvailable() { return !program().isEmpty(); }

QString convert(const QString& input, const QString& format, const QString& folder, const QString& what)
{
    const QString soffice = program();
    if (soffice.isEmpty())
        throw DocxError(QStringLiteral("\"%1\": the %2 format needs the office converter (soffice), which is not installed")
                            .arg(what, format.toUpper()));
    const QString out = folder + QStringLiteral("/out");
    // Output goes to its own subfolder, so the result's name can be predicted: input
    // "/tmp/x/a.copy.docx" with format "pdf" gives folder + "/out/a.copy.pdf", because
    // completeBaseName keeps all but the last suffix.
    QDir().mkpath(out);
    QProcess p;
    p.setProgram(soffice);
    // The profile is passed as a file URL into the private folder, so this run neither uses nor
    // locks the user's own office profile.
    p.setArguments({QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(folder + QStringLiteral("/profile")).toString(),
                    QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), format,
                    QStringLiteral("--outdir"), out, input});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), folder);
    p.setProcessEnvironment(env);
    // With stdin on the null device, the converter cannot block waiting for input.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted())
        throw DocxError(QStringLiteral("\"%1\": the office converter could not be started").arg(what));
    if (!p.waitForFinished(kLimitMs)) {
        // After the kill, waitForFinished collects the process before the error is thrown.
        p.kill();
        p.waitForFinished();
        throw DocxError(QStringLiteral("\"%1\": the office converter took longer than two minutes and was stopped").arg(what));
    }
    const QString result = out + u'/' + QFileInfo(input).completeBaseName() + u'.' + format;
    // A zero exit code alone is not taken as success; the output file must also exist.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFileInfo::exists(result))
        throw DocxError(QStringLiteral("\"%1\": the office converter could not convert it to %2").arg(what, format.toUpper()));
    return result;
}

} // namespace kestro::docx
