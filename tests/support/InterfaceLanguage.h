#pragma once

#include "Translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>

// The interface language for one scope: English as `program` loads it at start for an
// English-speaking user, or the Russian source texts. The translators go again at the end.
class InterfaceLanguage {
public:
    InterfaceLanguage(bool english, const QString& program)
    {
        const QLocale locale = english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                       : QLocale(QLocale::Russian, QLocale::Russia);
        loaded = installTranslations(*QCoreApplication::instance(), locale, program);
    }
    ~InterfaceLanguage()
    {
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

    bool loaded = false;
};
