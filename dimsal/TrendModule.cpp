#include "TrendModule.h"

#include <QDir>
#include <QLibrary>

TrendModule loadTrendModule(const QString& programDir)
{
    // A QLibrary leaves its library loaded when it goes: the windows it makes outlive this call.
    QLibrary library(QDir(programDir).filePath(QStringLiteral(QZV_TREND_MODULE)));
    if (!library.load())
        return {nullptr, library.errorString()};
    const auto maker = reinterpret_cast<TrendMaker>(library.resolve(kTrendMakerSymbol));
    if (!maker)
        return {nullptr, library.errorString()};
    return {maker, QString()};
}
