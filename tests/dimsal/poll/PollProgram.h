#pragma once

// qzv-poll run as a person runs it, for the program tests: its output and summary, a simulated
// transducer with its configuration file beside it, and a run watched while the test changes its
// line.

#include "CoreTestApp.h"
#include "PtyPeer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct PollRun {
    int exitCode = -1;
    QString out;
    QString err;

    QStringList rows() const { return out.split(u'\n', Qt::SkipEmptyParts); }
    // A counter of the summary ("good replies: 5" gives 5); -1 when the line is missing.
    int counter(const QString& name) const
    {
        const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(name) + QStringLiteral(": (\\d+)"),
                                      QRegularExpression::MultilineOption);
        const auto m = line.match(err);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // min, median, p95, max of the summary, in milliseconds.
    std::vector<double> responseTimes() const
    {
        const auto m = QRegularExpression(QStringLiteral("response time ms: min ([\\d.]+) / median ([\\d.]+) / p95 "
                                                         "([\\d.]+) / max ([\\d.]+)"))
                           .match(err);
        if (!m.hasMatch())
            return {};
        return {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()};
    }
};

inline QString pollProgram()
{
    return QString::fromLocal8Bit(qgetenv("QZV_POLL"));
}

inline PollRun runPoll(const QStringList& args)
{
    coreTestApp();
    QProcess p;
    p.start(pollProgram(), args);
    EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
    PollRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A simulated transducer with its configuration file written beside it; port() is the line the
// simulator printed (a pty's path, or a network line's name).
struct Transducer {
    Transducer(const QTemporaryDir& dir, std::vector<std::string> args, const QString& name = QStringLiteral("c.dat"))
        : configPath(dir.filePath(name))
    {
        args.push_back("--save-config");
        args.push_back(configPath.toStdString());
        sim.emplace(args);
        // The simulator writes the file before it prints its line, which SimProcess has waited for.
        EXPECT_TRUE(QFile::exists(configPath)) << configPath.toStdString();
    }
    QString port() const { return QString::fromStdString(sim->devicePath()); }

    QString configPath;
    std::optional<SimProcess> sim;
};

// qzv-poll running while the test does something to its line.
class LivePoll {
public:
    explicit LivePoll(const QStringList& args)
    {
        coreTestApp();
        process_.start(pollProgram(), args);
        EXPECT_TRUE(process_.waitForStarted());
    }
    // Collects what the poller writes until `done` holds, for at most `maxMs`.
    bool readUntil(const std::function<bool()>& done, int maxMs)
    {
        const QDeadlineTimer deadline(maxMs);
        while (!done() && !deadline.hasExpired()) {
            process_.waitForReadyRead(static_cast<int>(std::min<qint64>(50, deadline.remainingTime())));
            out += process_.readAllStandardOutput();
            err += process_.readAllStandardError();
        }
        return done();
    }
    // SIGTERM, as a service manager stops it: the run ends with its summary.
    PollRun stop()
    {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        EXPECT_TRUE(process_.waitForFinished(10000));
        PollRun r;
        r.exitCode = process_.exitCode();
        r.out = QString::fromUtf8(out + process_.readAllStandardOutput());
        r.err = QString::fromUtf8(err + process_.readAllStandardError());
        return r;
    }

    QByteArray out;
    QByteArray err;

private:
    QProcess process_;
};
