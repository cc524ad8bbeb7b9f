#pragma once

#include <QString>

class QCoreApplication;
class QLocale;

// The interface's words: the sources hold the Russian texts, and a person whose first language
// is not Russian gets the English translation `<program>_en.qm` (velkor, dimsal). Only the
// programs' start-up calls this, so windows built elsewhere (tests) keep the source texts.
// Returns whether a translation was loaded.
bool installTranslations(QCoreApplication& app, const QLocale& locale, const QString& program);

// Whether `locale`'s first interface language (LANGUAGE before LC_ALL, LC_MESSAGES, LANG for the
// system locale) is Russian.
bool prefersRussian(const QLocale& locale);

// A port list's tooltip, made in the source words where Qt is not used, in the interface's words.
QString translatedPortToolTip(QString tip);
