/*
 * Turns one frame record into the texts of its row in the traffic list. Each function reads only
 * the record it is given and keeps no state, so they can be called in any order. Labels are
 * translated at the moment of the call, while times, bytes and addresses are formatted without
 * translation.
 */
#include "FrameText.h"

#include <QCoreApplication>
#include <QDateTime>

namespace FrameText {

QString time(const FrameRecord& frame)
{
    // The date is not shown, so frames exactly a day apart read alike.
    return QDateTime::fromMSecsSinceEpoch(frame.timeMs).toString(QStringLiteral("hh:mm:ss.zzz"));
}

QString direction(const FrameRecord& frame)
{
    return frame.direction == FrameDirection::Sent ? QCoreApplication::translate("FrameText", "→ передан")
                                                   : QCoreApplication::translate("FrameText", "← принят");
}

QString bytes(const FrameRecord& frame)
{
    QString text;
    if (frame.rtu) {
        // Two digits and a blank per byte, one more than needed since no blank leads: three bytes
        // make "01 03 0A", 8 characters of the 9 reserved.
        text.reserve(static_cast<qsizetype>(frame.bytes.size() * 3));
        for (const std::uint8_t b : frame.bytes) {
            if (!text.isEmpty())
                text += QLatin1Char(' ');
            text += QString::fromStdString(hexDigits(b, 2));
        }
        return text;
    }
    // The 8 spare characters cover one <CR> and one <LF>, which add three each; further escapes
    // just make the string grow.
    text.reserve(static_cast<qsizetype>(frame.bytes.size() + 8));
    for (const std::uint8_t b : frame.bytes) {
        // CR and LF are tested first, or the last branch would show them as <0D> and <0A>.
        if (b == '\r')
            text += QStringLiteral("<CR>");
        else if (b == '\n')
            text += QStringLiteral("<LF>");
        else if (b >= 0x20 && b < 0x7F)
            text += QLatin1Char(static_cast<char>(b));
        else
            text += QLatin1Char('<') + QString::fromStdString(hexDigits(b, 2)) + QLatin1Char('>');
    }
    return text;
}

QString address(const FrameRecord& frame)
{
    const std::uint8_t address = frame.direction == FrameDirection::Sent ? frame.address : frame.expectedAddress;
    return address == 0 ? QString() : QString::number(address);
}

QString verdict(const FrameRecord& frame)
{
    switch (frame.verdict) {
    case FrameVerdict::Request:
        return {};
    case FrameVerdict::Good:
        return QCoreApplication::translate("FrameText", "Верный");
    case FrameVerdict::BadChecksum:
        // Both checksums go in with one arg() call, so a percent sign in the first is not taken
        // for a marker.
        return QCoreApplication::translate("FrameText", "Ошибка контрольной суммы: ожидалась %1, принята %2")
            .arg(QString::fromStdString(frame.expectedChecksum), QString::fromStdString(frame.receivedChecksum));
    case FrameVerdict::WrongAddress:
        // Chained arg() calls fill the lowest marker first, so the answering address must precede
        // the expected one.
        return QCoreApplication::translate("FrameText", "Чужой адрес: %1 вместо %2")
            .arg(frame.address)
            .arg(frame.expectedAddress);
    case FrameVerdict::Exception:
        // The meaning is looked up in the ModbusMaster context and reads as stored when no
        // translation is found.
        return QCoreApplication::translate("FrameText", "Исключение, код %1: %2")
            .arg(frame.exceptionCode)
            .arg(QCoreApplication::translate("ModbusMaster", frame.meaning.c_str()));
    case FrameVerdict::TooShort:
        return QCoreApplication::translate("FrameText", "Слишком короткий");
    case FrameVerdict::TrailingBytes:
        return QCoreApplication::translate("FrameText", "Лишние байты после кадра");
    case FrameVerdict::NoStart:
        return QCoreApplication::translate("FrameText", "Нет начала кадра «:»");
    case FrameVerdict::NoStop:
        return QCoreApplication::translate("FrameText", "Нет конца кадра (LF)");
    case FrameVerdict::NoReply:
        return QCoreApplication::translate("FrameText", "Нет ответа к сроку");
    case FrameVerdict::EchoDiffers:
        return QCoreApplication::translate("FrameText", "Эхо отличается от записанного");
    case FrameVerdict::UnexpectedFunction:
        return QCoreApplication::translate("FrameText", "Неожиданный код функции");
    }
    // Reached only by a value outside the cases above, which gives an empty text.
    return {};
}

}  // namespace FrameText
