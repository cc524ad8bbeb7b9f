// What qzv-poll hands to a plant's systems: InfluxDB line protocol, the topics' line level and
// the JSON of a reply's values.

#include "LogFormat.h"
#include "MqttPublisher.h"
#include "PollReport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <map>
#include <optional>

namespace {

// One line of the protocol read by its grammar: measurement[,tag=value...] field=value[,...] time,
// where a backslash escapes a comma, an equals sign, a blank or itself.
struct Point {
    QString measurement;
    std::map<QString, QString> tags;
    std::map<QString, double> fields;
    qint64 time = 0;
};

// Splits at `separator` where it is not escaped; the parts keep their escapes.
QStringList splitUnescaped(const QString& text, QChar separator)
{
    QStringList parts{QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            parts.last() += text.mid(i, 2);
            ++i;
        } else if (text[i] == separator) {
            parts.append(QString());
        } else {
            parts.last() += text[i];
        }
    }
    return parts;
}

QString unescaped(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i)
        plain += text[i] == u'\\' && i + 1 < text.size() ? text[++i] : text[i];
    return plain;
}

std::optional<Point> parseLineProtocol(const QString& line)
{
    const QStringList sections = splitUnescaped(line, u' ');
    if (sections.size() != 3)
        return std::nullopt;
    Point point;
    const QStringList head = splitUnescaped(sections[0], u',');
    point.measurement = unescaped(head[0]);
    for (const QString& tag : head.mid(1)) {
        const QStringList kv = splitUnescaped(tag, u'=');
        if (kv.size() != 2 || kv[0].isEmpty() || kv[1].isEmpty())
            return std::nullopt;
        point.tags[unescaped(kv[0])] = unescaped(kv[1]);
    }
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"));
    for (const QString& field : splitUnescaped(sections[1], u',')) {
        const QStringList kv = splitUnescaped(field, u'=');
        if (kv.size() != 2 || kv[0].isEmpty() || !number.match(kv[1]).hasMatch())
            return std::nullopt;
        point.fields[unescaped(kv[0])] = kv[1].toDouble();
    }
    bool ok = false;
    point.time = sections[2].toLongLong(&ok);
    if (!ok || point.measurement.isEmpty())
        return std::nullopt;
    return point;
}

}  // namespace

TEST(LineProtocol, OneParsablePointPerReply)
{
    ParamPresent present{};
    std::array<QString, kValueBoxCount> texts;
    present[0] = true;  // Ua
    texts[0] = QStringLiteral("57.735");
    // A quote in a field key needs no escape.
    for (int j = 0; j < kValueBoxCount; ++j)
        if (logHeaderName(j) == QStringLiteral("Q'a")) {
            present[static_cast<std::size_t>(j)] = true;
            texts[static_cast<std::size_t>(j)] = QStringLiteral("-12");
        }
    present[kFrequencyIndex] = true;
    texts[kFrequencyIndex] = QStringLiteral("50.010");
    present[1] = true;  // a text that is no number is left out
    texts[1] = QStringLiteral("---");
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1765000000123, QTimeZone::utc());
    const QString line = influxLine(time, QStringLiteral("bay 3,east=1"), 7, 401, present, texts);
    ASSERT_TRUE(line.endsWith(u'\n'));
    const auto point = parseLineProtocol(line.chopped(1));
    ASSERT_TRUE(point) << line.toStdString();
    EXPECT_EQ(point->measurement, "qzv");
    EXPECT_EQ(point->tags, (std::map<QString, QString>{{"line", "bay 3,east=1"}, {"address", "7"}, {"model", "401"}}));
    EXPECT_EQ(point->fields, (std::map<QString, double>{{"Ua", 57.735}, {"Q'a", -12}, {"F", 50.01}}));
    EXPECT_EQ(point->time, 1765000000123000000);

    // A reply with nothing to tell is no point at all.
    EXPECT_TRUE(influxLine(time, QStringLiteral("l"), 1, 300, ParamPresent{}, texts).isEmpty());
}

TEST(Topics, TheLineLevelIsThePortsName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/dev/ttyUSB0", "ttyUSB0"},
        {"COM1", "COM1"},
        {"tcp://127.0.0.1:15020", "127.0.0.1_15020"},
        {"/dev/pts/4", "pts_4"},
        {"/tmp/a+b#c", "tmp_a_b_c"},
    };
    for (const auto& [port, name] : cases)
        EXPECT_EQ(lineTopicName(QString::fromUtf8(port)), QString::fromUtf8(name)) << port;
}

// Numbers as numbers, the units named, a value that is no number left out.
TEST(Topics, ValuesAreJsonNumbers)
{
    const QByteArray payload = MqttPublisher::valuesPayload(
        QStringLiteral("2026-12-14T12:03:04.123+01:00"), 3, true,
        {{QStringLiteral("Ua"), QStringLiteral("57.735")}, {QStringLiteral("Ia"), QStringLiteral("4971")},
         {QStringLiteral("F"), QStringLiteral("---")}});
    QJsonParseError error;
    const QJsonObject message = QJsonDocument::fromJson(payload, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << payload.toStdString();
    EXPECT_EQ(message.value("time").toString(), "2026-12-14T12:03:04.123+01:00");
    EXPECT_EQ(message.value("address").toInt(), 3);
    EXPECT_EQ(message.value("units").toString(), "physical");
    const QJsonObject values = message.value("values").toObject();
    EXPECT_EQ(values.size(), 2);
    EXPECT_TRUE(values.value("Ua").isDouble());
    EXPECT_EQ(values.value("Ua").toDouble(), 57.735);
    EXPECT_EQ(values.value("Ia").toDouble(), 4971);
}
