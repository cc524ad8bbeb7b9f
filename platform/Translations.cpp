/*
 * Picks the interface language once at start-up and later rewords port tooltips. A locale that
 * prefers Russian gets no translator, so the source texts show; otherwise the first folder holding
 * the English file supplies one, handed to the application. Tooltips pass through the same Qt
 * lookup, so they change only once a translator is installed.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace {

// The reasons ComPorts puts into a port's tooltip, in its words.
const char* const kPortReasons[] = {
    QT_TRANSLATE_NOOP("ComPorts", "порт не используется"),
    QT_TRANSLATE_NOOP("ComPorts", "нет такого устройства"),
    QT_TRANSLATE_NOOP("ComPorts", "занят другой программой"),
    QT_TRANSLATE_NOOP("ComPorts", "нет прав доступа: добавьте пользователя в группу dialout"),
    QT_TRANSLATE_NOOP("ComPorts", "соединение отвергнуто: на этом порту узла никто не слушает"),
    QT_TRANSLATE_NOOP("ComPorts", "узел не ответил за отведённое время"),
    QT_TRANSLATE_NOOP("ComPorts", "узел недоступен"),
    QT_TRANSLATE_NOOP("ComPorts", "имя узла не найдено"),
    QT_TRANSLATE_NOOP("ComPorts", "Modbus TCP не передаёт обмен конфигурацией: укажите tcp://"),
    QT_TRANSLATE_NOOP("ComPorts", "неверное имя линии: нужно tcp://УЗЕЛ:ПОРТ или modbus-tcp://УЗЕЛ:ПОРТ"),
};

// Installed beside the program (bin/../share/qzv/translations); a program run from the build
// tree finds the files the build made.
QStringList translationFolders()
{
    // Order matters: the installed folder is tried before the build tree's.
    QStringList folders{
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/qzv/translations"))};
#ifdef QZV_BUILD_TRANSLATIONS_DIR
    folders << QStringLiteral(QZV_BUILD_TRANSLATIONS_DIR);
#endif
    return folders;
}

}  // namespace

bool prefersRussian(const QLocale& locale)
{
    const QStringList languages = locale.uiLanguages();
    // An empty list falls back to the locale's name; the prefix test accepts "ru", "ru-RU" and
    // "ru_RU" alike.
    const QString first = languages.isEmpty() ? locale.name() : languages.front();
    return first.startsWith(QLatin1String("ru"), Qt::CaseInsensitive);
}

bool installTranslations(QCoreApplication& app, const QLocale& locale, const QString& program)
{
    if (prefersRussian(locale))
        return false;
    // The application owns the translator, which must outlive every lookup made through it.
    auto* translator = new QTranslator(&app);
    for (const QString& folder : translationFolders()) {
        if (translator->load(program + QStringLiteral("_en"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    // No folder had a loadable file, so the unused object goes now instead of staying until the
    // application ends.
    delete translator;
    return false;
}

QString translatedPortToolTip(QString tip)
{
    for (const char* reason : kPortReasons) {
        // Without a translation this returns the source text, and the replacement below changes
        // nothing.
        const QString shown = QCoreApplication::translate("ComPorts", reason);
        tip.replace(QString::fromUtf8(reason), shown);
    }
    return tip;
}
