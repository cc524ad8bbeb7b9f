#include "PollOptions.h"

#include "PollTiming.h"

#include <cmath>
#include <limits>

namespace {

// A whole decimal number within 1..max, nothing else in the text.
std::optional<unsigned> positiveNumber(const QString& text, unsigned max)
{
    bool ok = false;
    const qulonglong n = text.toULongLong(&ok, 10);
    if (!ok || n == 0 || n > max || text.startsWith(u'+'))
        return std::nullopt;
    return static_cast<unsigned>(n);
}

// A positive real number with a dot ("0.5", "380").
std::optional<double> positiveReal(const QString& text)
{
    bool ok = false;
    const double x = text.toDouble(&ok);
    if (!ok || !std::isfinite(x) || x <= 0 || x > 1e6)
        return std::nullopt;
    return x;
}

}  // namespace

PollOptionsResult parsePollOptions(const QStringList& args)
{
    PollOptions o;
    PollOptionsResult bad;
    bool haveConfig = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args[i];
        std::optional<QString> inlineValue;
        if (name.startsWith(QStringLiteral("--")) && name.contains(u'=')) {
            inlineValue = name.mid(name.indexOf(u'=') + 1);
            name = name.left(name.indexOf(u'='));
        }
        auto value = [&]() -> std::optional<QString> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            bad.error = name + QStringLiteral(" needs a value");
            return std::nullopt;
        };
        auto refuse = [&](const QString& text, const QString& what) {
            bad.error = name + QStringLiteral(": '") + text + QStringLiteral("' is not ") + what;
            return bad;
        };

        if (name == QStringLiteral("--help") || name == QStringLiteral("-h")) {
            o.help = true;
        } else if (name == QStringLiteral("--port")) {
            const auto v = value();
            if (!v)
                return bad;
            if (v->isEmpty())
                return refuse(*v, QStringLiteral("a port"));
            o.port = *v;
        } else if (name == QStringLiteral("--period")) {
            const auto v = value();
            if (!v)
                return bad;
            o.periodMs = positiveNumber(*v, 0x7FFFFFFF);
            if (!o.periodMs)
                return refuse(*v, QStringLiteral("a period in milliseconds"));
        } else if (name == QStringLiteral("--count")) {
            const auto v = value();
            if (!v)
                return bad;
            const auto n = positiveNumber(*v, std::numeric_limits<unsigned>::max());
            if (!n)
                return refuse(*v, QStringLiteral("a number of polls"));
            o.count = *n;
        } else if (name == QStringLiteral("--duration")) {
            const auto v = value();
            if (!v)
                return bad;
            const QStringList parts = v->split(u':');
            const RecordTime t = parseRecordTime(*v);
            if (parts.size() != 3 || !t.ok || t.hours < 0 || t.minutes < 0 || t.seconds < 0 || t.totalSeconds() <= 0)
                return refuse(*v, QStringLiteral("a duration HH:MM:SS (at most 24:60:60)"));
            o.duration = formatRecordTime(t.hours, t.minutes, t.seconds);
        } else if (name == QStringLiteral("--units")) {
            const auto v = value();
            if (!v)
                return bad;
            if (*v == QStringLiteral("codes"))
                o.physicalUnits = false;
            else if (*v == QStringLiteral("physical"))
                o.physicalUnits = true;
            else
                return refuse(*v, QStringLiteral("codes or physical"));
        } else if (name == QStringLiteral("--voltage") || name == QStringLiteral("--current")) {
            const auto v = value();
            if (!v)
                return bad;
            const auto x = positiveReal(*v);
            if (!x)
                return refuse(*v, QStringLiteral("a positive number"));
            (name == QStringLiteral("--voltage") ? o.nominalVoltage : o.nominalCurrent) = *x;
        } else if (name == QStringLiteral("--log")) {
            o.log = true;
            if (inlineValue) {
                if (inlineValue->isEmpty())
                    return refuse(*inlineValue, QStringLiteral("a file name"));
                o.logFile = *inlineValue;
            }
        } else if (name == QStringLiteral("--format")) {
            const auto v = value();
            if (!v)
                return bad;
            if (*v == QStringLiteral("tsv"))
                o.format = PollOptions::Format::Tsv;
            else if (*v == QStringLiteral("csv"))
                o.format = PollOptions::Format::Csv;
            else
                return refuse(*v, QStringLiteral("tsv or csv"));
        } else if (name == QStringLiteral("--keep-going")) {
            o.keepGoing = true;
        } else if (name == QStringLiteral("--quiet")) {
            o.quiet = true;
        } else if (name.startsWith(u'-') && name.size() > 1) {
            bad.error = QStringLiteral("unknown option '") + args[i] + u'\'';
            return bad;
        } else if (!haveConfig) {
            o.configPath = args[i];
            haveConfig = true;
        } else {
            bad.error = QStringLiteral("only one configuration file, not also '") + args[i] + u'\'';
            return bad;
        }
        if (inlineValue
            && (name == QStringLiteral("--keep-going") || name == QStringLiteral("--quiet")
                || name == QStringLiteral("--help"))) {
            bad.error = name + QStringLiteral(" takes no value");
            return bad;
        }
    }
    if (!o.help && !haveConfig) {
        bad.error = QStringLiteral("no configuration file given");
        return bad;
    }
    if (o.count != 0 && !o.duration.isEmpty()) {
        bad.error = QStringLiteral("--count and --duration exclude each other");
        return bad;
    }
    PollOptionsResult good;
    good.options = o;
    return good;
}

QString pollHelpText()
{
    return QStringLiteral(
        R"(Usage: qzv-poll CONFIG.dat [--port COMn|PATH] [--period MS] [--count N | --duration HH:MM:SS]
                [--units codes|physical] [--voltage V] [--current A] [--log[=FILE]]
                [--format tsv|csv] [--keep-going] [--quiet]

Polls a QZV transducer's measurement registers as the monitor (dimsal) does, without a window.
The configuration file gives the address, the line settings, ASCII or RTU and the registers.

  --port COMn|PATH    the port: COM1..COM8 as the programs map them, or a device path  [COM1]
  --period MS         poll period; at least the configuration's minimum     [the minimum]
  --count N           stop after N polls
  --duration HH:MM:SS stop after this time (at most 24:60:60)
  --units KIND        codes (as received) or physical (volts, amperes, watts, hertz) [codes]
  --voltage V         nominal line voltage for physical units                   [100]
  --current A         nominal current for physical units                        [5.0]
  --log[=FILE]        also write the monitor's log (Windows-1251), in ~/PlorinTXT named by
                      the time, or to FILE; an existing file is never replaced
  --format tsv|csv    the rows on standard output when it is not a terminal     [tsv]
  --keep-going        count failed replies and poll on; reopen a port whose device went away
  --quiet             print only the summary
  --help              this text

On a terminal, a status line and the latest values are redrawn in place; otherwise each good
reply is one row on standard output: the time (ISO 8601, milliseconds), then the values. The
summary of the line goes to standard error at the end, also after Ctrl+C or SIGTERM.
Exit status: 0 every poll got a good reply, 1 some failed, 2 a usage, port or file error.
)");
}
