// The network clients' heavy paths against the usual tools, in the same run:
// an FTP Get of a large file against the curl program fetching the same
// URL, and reading a large mail message with many attachments (every part
// decoded) against Python's email package doing the same.

#include "../support/RealTimeRecorder.h"

#include "net/LoopbackServer.h"
#include "script/api/net/FtpComponent.h"
#include "platform/net/MailMessage.h"
#include "platform/net/MimeParser.h"
#include "platform/net/NetError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr qint64 kFtpSize = 512LL * 1024 * 1024;
constexpr int kAttachments = 20;
constexpr qsizetype kMailSize = 50LL * 1024 * 1024;

// Shared fixture built once through data() and filled by prepare(). Members are initialized in
// declaration order, so dir must stay above ours, theirs and mailFile, whose initializers call
// dir.filePath.
struct Data {
    kestro::test::LoopbackServer server{kestro::test::LoopbackServer::Ftp};
    QTemporaryDir dir;
    QString ours = dir.filePath(QStringLiteral("ours.bin"));
    QString theirs = dir.filePath(QStringLiteral("curl.bin"));
    QString mailFile = dir.filePath(QStringLiteral("large.eml"));
    QByteArray mail;
    // The client is connected once in prepare(), so BM_FtpGet times only the transfer over an open
    // session, while each curl run also starts a process and logs in.
    kestro::TIdFTP ftp;

    bool prepare(QString* error)
    {
        // The server starts as a member of Data; if it is not running, its error text goes back to
        // main, which prints it and exits with 1.
        if (!server.running()) {
            *error = server.error();
            return false;
        }
        // The file goes into the server's data folder, so it can be fetched as big.bin both by the
        // client and through url().
        QFile big(server.dataFolder() + QStringLiteral("/big.bin"));
        if (!big.open(QIODevice::WriteOnly)) {
            *error = big.errorString();
            return false;
        }
        QByteArray block(1 << 20, Qt::Uninitialized);
        // Deterministic fill: byte i is the low 8 bits of i*131 + (i >> 8). For example, i = 1
        // gives 131, and i = 256 gives 33536 + 1 = 33537, whose low byte is 1.
        for (qsizetype i = 0; i < block.size(); ++i) block[i] = char(i * 131 + (i >> 8));
        // Each pass writes a whole block, or only what is left, so the file is exactly kFtpSize:
        // here 512 full 1 MiB blocks.
        for (qint64 left = kFtpSize; left > 0; left -= block.size()) big.write(block.constData(), qMin<qint64>(left, block.size()));
        big.close();

        kestro::net::MailMessage m;
        m.from = QStringLiteral("Sender <from@example.test>");
        m.to = {QStringLiteral("to@example.test")};
        m.subject = QStringLiteral("Отчёт с вложениями");
        m.body = QStringLiteral("Текст письма\n").repeated(1000);
        // base64 grows by a third: the attachments' bytes make the message's size
        const qsizetype each = kMailSize * 3 / 4 / kAttachments;
        for (int i = 0; i < kAttachments; ++i) {
            QByteArray bytes(each, Qt::Uninitialized);
            // Seeding with i + 1 gives every attachment its own content, and the same content on
            // every run.
            QRandomGenerator gen(quint32(i + 1));
            // fillRange writes each / 4 32-bit words; 1,966,080 is a multiple of 4, so every byte
            // is written.
            gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), each / 4);
            m.attachments << kestro::net::MailAttachment{{}, QStringLiteral("файл-%1.bin").arg(i), bytes, "application/octet-stream"};
        }
        // The same built bytes feed both BM_ParseMail, from memory, and the Python run, from
        // mailFile, so both sides parse identical input.
        mail = m.build();
        QFile out(mailFile);
        // A short write counts as a failure, just like a failed open.
        if (!out.open(QIODevice::WriteOnly) || out.write(mail) != mail.size()) {
            *error = out.errorString();
            return false;
        }
        ftp.Host = QStringLiteral("127.0.0.1");
        ftp.Port = server.port();
        ftp.Username = QStringLiteral("user");
        ftp.Password = QStringLiteral("secret");
        ftp.UseTLS = kestro::ClientComponent::NoTls; // as curl below: loopback, clear
        // Connection failures arrive as NetError and are turned into a set-up error rather than
        // escaping prepare().
        try {
            ftp.connectToServer();
        } catch (const kestro::net::NetError& e) {
            *error = e.message;
            return false;
        }
        return true;
    }
    // The port comes from the running server, and the credentials passed to curl match those set
    // on the client above.
    QString url() const { return QStringLiteral("ftp://127.0.0.1:%1/big.bin").arg(server.port()); }
};

Data& data()
{
    // A function-local static, first built when main calls data().prepare(), after the
    // QCoreApplication exists; every benchmark then reuses it.
    static Data d;
    return d;
}

void BM_FtpGet(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            // Each iteration downloads big.bin again over the connection opened in prepare(),
            // writing to the same local file. Either network or local-file errors mark the
            // benchmark as skipped with the message.
            data().ftp.connection().get(QStringLiteral("big.bin"), data().ours, true);
        } catch (const kestro::net::NetError& e) {
            state.SkipWithError(qPrintable(e.message));
        } catch (const kestro::net::LocalIoError& e) {
            state.SkipWithError(qPrintable(e.message));
        }
    }
}

void BM_CurlFtpGet(benchmark::State& state)
{
    for (auto _ : state) {
        // A new curl process per iteration, so the timing includes process start, login and the
        // transfer into the file at theirs.
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-u"), QStringLiteral("user:secret"), QStringLiteral("-o"),
                                            data().theirs, data().url()});
        // waitForFinished(-1) waits with no time limit; a failed start or a nonzero exit code
        // skips the benchmark.
        if (!curl.waitForFinished(-1) || curl.exitCode() != 0) state.SkipWithError("curl failed");
    }
}

void BM_ParseMail(benchmark::State& state)
{
    for (auto _ : state) {
        const kestro::net::ParsedMail m = kestro::net::parseMail(data().mail);
        qsizetype bytes = 0;
        // Every leaf is read, attachments as raw data and the text leaf through text(), so all
        // parts are decoded. DoNotOptimize keeps the sum from being dropped.
        for (const kestro::net::MimeLeaf& leaf : m.leaves) bytes += leaf.attachment ? leaf.data.size() : leaf.text().size();
        benchmark::DoNotOptimize(bytes);
        // Expects 20 attachments plus the body text leaf, which is 21 leaves.
        if (m.leaves.size() != kAttachments + 1) state.SkipWithError("wrong part count");
    }
}

void BM_PythonEmail(benchmark::State& state)
{
    // The script decodes the payload of every non-multipart part and exits with 1 when the total
    // is zero, so an empty parse counts as a failure.
    const char* program = "import email, sys\n"
                          "m = email.message_from_bytes(open(sys.argv[1], 'rb').read())\n"
                          "n = sum(len(p.get_payload(decode=True) or b'') for p in m.walk() if not p.is_multipart())\n"
                          "sys.exit(0 if n > 0 else 1)\n";
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(program), data().mailFile});
        if (!python.waitForFinished(-1) || python.exitCode() != 0) state.SkipWithError("python failed");
    }
}

// Iterations(3) adds "/iterations:3" to the names, which is why main looks the times up under
// those names.
BENCHMARK(BM_FtpGet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurlFtpGet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseMail)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PythonEmail)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QString error;
    if (!data().prepare(&error)) {
        std::fprintf(stderr, "set-up: %s\n", qPrintable(error));
        return 1;
    }
    // The recorder is passed as the reporter and gathers each benchmark's time for the ratios
    // below.
    kestro::bench::RealTimeRecorder times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    // Both download sizes are printed so they can be checked against kFtpSize.
    std::printf("sizes: %lld / %lld; message %lld bytes\n", QFileInfo(data().ours).size(), QFileInfo(data().theirs).size(),
                qlonglong(data().mail.size()));
    // A line is printed only when the ratio is positive.
    if (const double r = times.ratio("BM_FtpGet/iterations:3", "BM_CurlFtpGet/iterations:3"); r > 0)
        std::printf("FTP Get / curl = %.3f (target at most 1.2)\n", r);
    if (const double r = times.ratio("BM_ParseMail/iterations:3", "BM_PythonEmail/iterations:3"); r > 0)
        std::printf("mail parse / Python email = %.3f (target at most 0.3)\n", r);
    return 0;
}
