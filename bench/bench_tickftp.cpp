// TickFTP against the curl command line: a 200 MB binary download over loopback from pyftpdlib
// with a handler on OnTransfer, the memory of the process around it, how long a stop takes, and
// the CPU that an idle wait on a stalled server costs.
//
//   build/release/bench/bench_tickftp [size-in-MB]

#include "ftpserver.h"
#include "updater/ftp/tickftp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

using namespace ftp;

namespace {

qint64 statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void setUp(TickFTP& f, int port, bool passive) {
    f.setPort(port);
    f.setRemoteHost(QStringLiteral("127.0.0.1"));
    f.setUser(QStringLiteral("qmzvb"));
    f.setPassword(QStringLiteral("qmz7719"));
    f.setPassive(passive);
    f.setUseCache(false);
    f.setTransferMode(icktmBinary);
}

double curlSeconds(int port, const QString& out, bool passive) {
    QStringList args{QStringLiteral("-s"), QStringLiteral("-o"), out};
    if (!passive)
        args << QStringLiteral("--ftp-port") << QStringLiteral("-");
    args << QStringLiteral("ftp://qmzvb:qmz7719@127.0.0.1:%1/big.bin").arg(port);
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("curl"), args);
    p.waitForFinished(600000);
    const double s = t.nsecsElapsed() / 1e9;
    if (p.exitCode() != 0)
        std::printf("curl failed: %d\n", p.exitCode());
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qunsetenv("ftp_proxy");
    qunsetenv("all_proxy");
    const qint64 mb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const qint64 size = mb * 1024 * 1024;

    QTemporaryDir root, local;
    {
        QFile big(root.filePath(QStringLiteral("big.bin")));
        big.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + i / 977);
        for (qint64 i = 0; i < mb; ++i)
            big.write(block);
        QFile small(root.filePath(QStringLiteral("small.bin")));
        small.open(QIODevice::WriteOnly);
        small.write(block);
        QFile stall(root.filePath(QStringLiteral("stall.bin")));
        stall.open(QIODevice::WriteOnly);
        stall.write("x");
    }
    testsupport::FtpServer server;
    if (!server.start(root.path())) {
        std::printf("cannot start pyftpdlib\n");
        return 1;
    }
    const int port = server.port();
    std::printf("download of %lld MB over loopback, best of 3\n", mb);

    // Warm up the process: its first downloads make the allocator's arenas and the first data
    // connections, which later downloads reuse.
    for (bool passive : {false, true}) {
        TickFTP f;
        setUp(f, port, passive);
        f.setRemoteFile(QStringLiteral("small.bin"));
        f.setLocalFile(local.filePath(QStringLiteral("small.bin")));
        f.setAction(ickftpDownload);
        f.setAction(ickftpDownload);
    }
    for (bool passive : {false, true}) {
        double best = 1e9, bestCurl = 1e9;
        qint64 growthKb = 0, blocks = 0;
        for (int run = 0; run < 3; ++run) {
            bestCurl = std::min(
                bestCurl, curlSeconds(port, local.filePath(QStringLiteral("curl.bin")), passive));
            QFile::remove(local.filePath(QStringLiteral("curl.bin")));

            TickFTP f;
            setUp(f, port, passive);
            qint64 last = 0;
            f.OnTransfer = [&](TickFTP&, qint64 n, const QByteArray&) {
                last = n;
                ++blocks;
            };
            // Warm up: a first small download allocates what every later one reuses.
            f.setRemoteFile(QStringLiteral("small.bin"));
            f.setLocalFile(local.filePath(QStringLiteral("small.bin")));
            f.setAction(ickftpDownload);
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (clear.open(QIODevice::WriteOnly))
                clear.write("5"); // resets the peak resident size
            clear.close();
            const qint64 before = statusKb("VmRSS:");
            f.setRemoteFile(QStringLiteral("big.bin"));
            f.setLocalFile(local.filePath(QStringLiteral("big.bin")));
            QElapsedTimer t;
            t.start();
            f.setAction(ickftpDownload);
            const double s = t.nsecsElapsed() / 1e9;
            const qint64 peak = statusKb("VmHWM:");
            if (last != size || QFileInfo(local.filePath(QStringLiteral("big.bin"))).size() != size)
                std::printf("short download: %lld\n", last);
            best = std::min(best, s);
            growthKb = std::max(growthKb, peak - before);
            QFile::remove(local.filePath(QStringLiteral("big.bin")));
        }
        std::printf("%-8s TickFTP %7.1f MB/s   curl %7.1f MB/s   ratio %.2f   peak RSS growth %lld "
                    "KB   OnTransfer %lld per run\n",
                    passive ? "passive" : "active", mb / best, mb / bestCurl, bestCurl / best,
                    growthKb, blocks / 3);
    }

    // A stop from the calling thread while the transfer stalls.
    {
        TickFTP f;
        setUp(f, port, false);
        f.setRemoteFile(QStringLiteral("stall.bin"));
        f.setLocalFile(local.filePath(QStringLiteral("stall.bin")));
        double stopMs = 0;
        QTimer::singleShot(500, [&] {
            QElapsedTimer t;
            t.start();
            f.setAction(ickftpIdle);
            stopMs = t.nsecsElapsed() / 1e6;
        });
        QElapsedTimer whole;
        whole.start();
        f.setAction(ickftpDownload);
        std::printf("stop of a stalled download: %.2f ms (action returned after %lld ms)\n", stopMs,
                    whole.elapsed());
    }
    // An idle wait on a stalled server.
    {
        TickFTP f;
        setUp(f, port, false);
        f.setTimeout(3);
        f.setRemoteFile(QStringLiteral("stall.bin"));
        f.setLocalFile(local.filePath(QStringLiteral("stall.bin")));
        const double cpu0 = cpuSeconds();
        QElapsedTimer t;
        t.start();
        try {
            f.setAction(ickftpDownload);
        } catch (const EickFTP& e) {
            const double wall = t.nsecsElapsed() / 1e9;
            std::printf("idle wait on a stalled server: %.2f s, CPU %.2f %% of one core (%s)\n",
                        wall, 100.0 * (cpuSeconds() - cpu0) / wall, e.what());
        }
    }
    return 0;
}
