#include "ModbusMaster.h"

#include "FrameCodec.h"

#include <algorithm>

namespace {

// Address, function, start register (high byte first) and the request data, as one raw body.
Bytes requestBody(std::uint8_t slaveAddress, std::uint8_t functionCode, std::uint16_t startRegister,
                  std::span<const std::uint8_t> requestData)
{
    Bytes body;
    body.reserve(4 + requestData.size());
    body.push_back(slaveAddress);
    body.push_back(functionCode);
    body.push_back(static_cast<std::uint8_t>(startRegister >> 8));
    body.push_back(static_cast<std::uint8_t>(startRegister & 0xFF));
    body.insert(body.end(), requestData.begin(), requestData.end());
    return body;
}

ReplyJudgement failed(ReplyStatus status)
{
    return ReplyJudgement{status, 0};
}

// ':' + address, function, count or exception code (2 digits each) + LRC + CR LF.
constexpr std::size_t kShortestAsciiFrame = 11;

}  // namespace

Bytes buildAsciiRequest(std::uint8_t slaveAddress, std::uint8_t functionCode, std::uint16_t startRegister,
                        std::span<const std::uint8_t> requestData)
{
    return FrameCodec::asciiFrame(requestBody(slaveAddress, functionCode, startRegister, requestData));
}

Bytes buildRtuRequest(std::uint8_t slaveAddress, std::uint8_t functionCode, std::uint16_t startRegister,
                      std::span<const std::uint8_t> requestData)
{
    return FrameCodec::rtuFrame(requestBody(slaveAddress, functionCode, startRegister, requestData));
}

ReplyJudgement parseAsciiReply(std::span<const std::uint8_t> received, Bytes& replyData, ReplyDetail* detail)
{
    // The checksum is judged before the length: a short frame with a wrong LRC is a checksum
    // failure like any other.
    const FrameCodec::AsciiCheck check = FrameCodec::checkAsciiFrame(received);
    switch (check.status) {
    case FrameCodec::AsciiStatus::Empty:
    case FrameCodec::AsciiStatus::TooShort:
        return failed(ReplyStatus::Empty);
    case FrameCodec::AsciiStatus::NoStart:
        return failed(ReplyStatus::NoStartByte);
    case FrameCodec::AsciiStatus::NoStop:
        return failed(ReplyStatus::NoStopByte);
    case FrameCodec::AsciiStatus::BadLrc:
        if (detail) {
            detail->expectedChecksum = hexDigits(check.expectedLrc, 2);
            detail->receivedChecksum.assign(check.receivedLrcDigits.begin(), check.receivedLrcDigits.end());
        }
        return failed(ReplyStatus::BadChecksum);
    case FrameCodec::AsciiStatus::Ok:
        break;
    }
    if (received.size() < kShortestAsciiFrame)
        return failed(ReplyStatus::Empty);

    const Bytes& body = check.body;
    if (detail) {
        detail->hasAddress = true;
        detail->address = body[0];
    }
    replyData.push_back(body[0]);
    const std::uint8_t functionCode = body[1];
    replyData.push_back(functionCode);
    const std::uint8_t countOrException = body[2];
    if (functionCode >= 0x80) {
        replyData.push_back(0);
        replyData.push_back(0);
        return ReplyJudgement{ReplyStatus::Exception, countOrException};
    }
    // A count claiming more than the frame holds yields only the pairs before the LRC digits.
    const std::size_t end = std::min<std::size_t>(3 + countOrException, check.wholePairs);
    if (end > 3)
        replyData.insert(replyData.end(), body.begin() + 3, body.begin() + static_cast<std::ptrdiff_t>(end));
    return ReplyJudgement{};
}

ReplyJudgement parseRtuReply(std::span<const std::uint8_t> received, Bytes& replyData, ReplyDetail* detail)
{
    const std::size_t n = received.size();
    if (n == 0)
        return failed(ReplyStatus::Empty);
    // One byte is the start of a reply that has not fully arrived: it cannot carry its CRC.
    if (n == 1)
        return failed(ReplyStatus::BadChecksum);

    // The CRC travels low byte first. It is judged before the length, so the first few bytes of a
    // reply split over two ticks fail here like any other part of one.
    const std::size_t bodyLength = n - 2;
    const auto receivedCrc = static_cast<std::uint16_t>(received[n - 2] | (received[n - 1] << 8));
    const std::uint16_t crc = FrameCodec::crc16(received.first(bodyLength));
    if (crc != receivedCrc) {
        if (detail) {
            detail->expectedChecksum = hexDigits(crc, 4);
            detail->receivedChecksum = hexDigits(receivedCrc, 4);
        }
        return failed(ReplyStatus::BadChecksum);
    }
    if (detail) {
        detail->hasAddress = true;
        detail->address = received[0];
    }

    // With fewer than four bytes the address and function code are the CRC bytes themselves.
    replyData.push_back(received[0]);
    const std::uint8_t functionCode = received[1];
    replyData.push_back(functionCode);
    if (functionCode >= 0x80 && bodyLength >= 3) {
        replyData.push_back(0);
        replyData.push_back(0);
        return ReplyJudgement{ReplyStatus::Exception, received[2]};
    }
    // Address, function and count leave no room for data.
    if (bodyLength <= 3)
        return failed(ReplyStatus::Empty);

    // A count of 128 or more is an ordinary count; one that claims more than precedes the CRC
    // yields only the bytes that are there.
    const std::size_t count = received[2];
    const std::size_t end = std::min<std::size_t>(3 + count, bodyLength);
    replyData.insert(replyData.end(), received.begin() + 3, received.begin() + end);
    return ReplyJudgement{};
}

std::size_t expectedReplyLength(std::size_t dataBytes, bool rtu)
{
    const std::size_t bytes = 3 + dataBytes;
    return rtu ? bytes + 2 : 1 + 2 * (bytes + 1) + 2;
}

namespace {

// A whole good frame at the start of `received`, with bytes after it.
bool goodFrameWithBytesAfter(std::span<const std::uint8_t> received, std::size_t expectedBytes, bool rtu)
{
    if (rtu) {
        if (expectedBytes < 4 || received.size() <= expectedBytes)
            return false;
        const std::span<const std::uint8_t> frame = received.first(expectedBytes);
        const auto crc = static_cast<std::uint16_t>(frame[expectedBytes - 2] | (frame[expectedBytes - 1] << 8));
        return FrameCodec::crc16(frame.first(expectedBytes - 2)) == crc;
    }
    return FrameCodec::goodAsciiFrameWithBytesAfter(received);
}

}  // namespace

ReplyVerdict replyVerdict(std::span<const std::uint8_t> received, const ReplyJudgement& judgement,
                          const ReplyDetail& detail, std::uint8_t askedAddress, std::size_t expectedBytes, bool rtu)
{
    ReplyVerdict verdict;
    verdict.address = detail.address;
    verdict.expectedAddress = askedAddress;
    switch (judgement.status) {
    case ReplyStatus::Ok:
        verdict.kind =
            detail.hasAddress && detail.address != askedAddress ? FrameVerdict::WrongAddress : FrameVerdict::Good;
        break;
    case ReplyStatus::Exception:
        verdict.kind = FrameVerdict::Exception;
        verdict.exceptionCode = judgement.exceptionCode;
        verdict.meaning = replyStatusMessage(judgement).toStdString();
        break;
    case ReplyStatus::Empty:
    case ReplyStatus::NoConfig:
        verdict.kind = received.empty() ? FrameVerdict::NoReply : FrameVerdict::TooShort;
        break;
    case ReplyStatus::NoStartByte:
        verdict.kind = received.empty() ? FrameVerdict::NoReply : FrameVerdict::NoStart;
        break;
    case ReplyStatus::NoStopByte:
        verdict.kind = goodFrameWithBytesAfter(received, expectedBytes, false) ? FrameVerdict::TrailingBytes
                                                                               : FrameVerdict::NoStop;
        break;
    case ReplyStatus::BadChecksum:
        if (received.empty()) {
            verdict.kind = FrameVerdict::NoReply;
        } else if (goodFrameWithBytesAfter(received, expectedBytes, rtu)) {
            verdict.kind = FrameVerdict::TrailingBytes;
        } else if (rtu && received.size() < 4) {
            verdict.kind = FrameVerdict::TooShort;  // no room for address, function and CRC
        } else {
            verdict.kind = FrameVerdict::BadChecksum;
            verdict.expectedChecksum = detail.expectedChecksum;
            verdict.receivedChecksum = detail.receivedChecksum;
        }
        break;
    }
    return verdict;
}

JudgedReply judgeReply(std::span<const std::uint8_t> received, bool rtu, std::uint8_t askedAddress,
                       std::size_t expectedBytes)
{
    JudgedReply judged;
    ReplyDetail detail;
    judged.judgement = rtu ? parseRtuReply(received, judged.replyData, &detail)
                           : parseAsciiReply(received, judged.replyData, &detail);
    judged.verdict = replyVerdict(received, judged.judgement, detail, askedAddress, expectedBytes, rtu);
    return judged;
}

// In the source words, as qzv-poll prints them; a window shows them through
// QCoreApplication::translate("ModbusMaster", ...).
bool isWholeReply(std::span<const std::uint8_t> received, bool rtu, std::size_t goodLength)
{
    const std::size_t size = received.size();
    if (rtu) {
        constexpr std::size_t kExceptionLength = 5;
        return size >= goodLength || (size >= kExceptionLength && (received[1] & 0x80) != 0);
    }
    return size >= 2 && received[size - 2] == '\r' && received[size - 1] == '\n';
}

QString replyStatusMessage(const ReplyJudgement& judgement)
{
    switch (judgement.status) {
    case ReplyStatus::Ok:
        return {};
    case ReplyStatus::NoStartByte:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("ModbusMaster", "Ошибка при приеме стартового байта"));
    case ReplyStatus::NoStopByte:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("ModbusMaster", "Ошибка при приеме стопового байта"));
    case ReplyStatus::BadChecksum:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("ModbusMaster", "Ошибка контрольной суммы"));
    case ReplyStatus::Empty:
        return QString::fromUtf8(QT_TRANSLATE_NOOP("ModbusMaster", "Буфер обмена пуст"));
    case ReplyStatus::NoConfig:
        return QString::fromUtf8(
            QT_TRANSLATE_NOOP("ModbusMaster", "Для правильной работы программы необходим файл конфигурации"));
    case ReplyStatus::Exception:
        switch (judgement.exceptionCode) {
        case 1:
            return QString::fromUtf8(
                QT_TRANSLATE_NOOP("ModbusMaster", "Принятый код функции не может быть обработан на подчиненном"));
        case 2:
            return QString::fromUtf8(
                QT_TRANSLATE_NOOP("ModbusMaster", "Адрес данных указанный в запросе не доступен данному подчиненному"));
        case 3:
            return QString::fromUtf8(
                QT_TRANSLATE_NOOP("ModbusMaster",
                                  "Величина содержащаяся в поле данных запроса является не допустимой "
                                  "величиной для подчиненного"));
        case 4:
            return QString::fromUtf8(QT_TRANSLATE_NOOP("ModbusMaster", "Подчиненный не отвечает"));
        default:
            break;
        }
        break;
    }
    return QString::fromUtf8(QT_TRANSLATE_NOOP("ModbusMaster", "Ошибка"));
}
