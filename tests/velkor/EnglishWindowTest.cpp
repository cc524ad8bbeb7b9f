// The configuration tool for a person who reads no Russian: the English translation loaded as the
// program loads it, the controls that show it, the files that must not change with the language,
// and what the accessibility tree tells a screen reader.
#include "AccessibleNames.h"
#include "ConfigDialog.h"
#include "ControlIds.h"
#include "FixedClock.h"
#include "InterfaceLanguage.h"
#include "PtyPeer.h"
#include "ScriptedPrompter.h"
#include "Translations.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The interface language for one scope (the program's own translations).
class Language : public InterfaceLanguage {
public:
    explicit Language(bool english) : InterfaceLanguage(english, QStringLiteral("velkor")) { }
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

class EnglishWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearComPorts();
        ASSERT_TRUE(folder.isValid());
    }
    std::unique_ptr<ConfigDialog> newWindow() { return std::make_unique<ConfigDialog>(prompter, clock); }
    template <typename T> static T* control(ConfigDialog& d, int id) { return findControlAs<T>(&d, id); }

    QTemporaryDir folder;
    ScriptedPrompter prompter;
    FixedClock clock;
};

TEST_F(EnglishWindowTest, FirstInterfaceLanguageDecidesWhetherEnglishIsLoaded)
{
    struct Case {
        const char* locale;
        bool russian;
    };
    const Case cases[] = {{"ru_RU", true}, {"ru", true}, {"ru_UA", true}, {"en_US", false}, {"en_GB", false},
                          {"de_DE", false}, {"uk_UA", false}, {"C", false}};
    for (const Case& c : cases)
        EXPECT_EQ(prefersRussian(QLocale(QString::fromLatin1(c.locale))), c.russian) << c.locale;

    const Language russian(false);
    EXPECT_FALSE(russian.loaded);
    EXPECT_EQ(QCoreApplication::translate("ConfigDialog", "Чтение"), "Чтение");
}

TEST_F(EnglishWindowTest, ControlsBoxesAndTooltipsAreInEnglish)
{
    const Language english(true);
    ASSERT_TRUE(english.loaded);
    auto d = newWindow();
    struct Expect {
        int id;
        const char* text;
    };
    const Expect buttons[] = {{1009, "Read"}, {1006, "Write"}, {1025, "Open"}, {1026, "Save"},
                              {1037, "3-wire network"}, {1038, "4-wire network"}};
    for (const Expect& e : buttons)
        EXPECT_EQ(control<QAbstractButton>(*d, e.id)->text(), e.text) << e.id;
    const Expect labels[] = {{1010, "Device address"}, {1013, "Transfer mode"}, {1016, "Baud rate"},
                             {1018, "Parity"}, {1020, "Stop bits"}, {1022, "Port"}};
    for (const Expect& e : labels)
        EXPECT_EQ(control<QLabel>(*d, e.id)->text(), e.text) << e.id;
    // The edits are named by their labels, in the labels' language.
    const Expect named[] = {{1012, "Device address"}, {1017, "Baud rate"}, {1004, "Memory cell size, bytes"},
                            {1028, "Configuration file"}};
    for (const Expect& e : named)
        EXPECT_EQ(control<QWidget>(*d, e.id)->accessibleName(), e.text) << e.id;

    // The parity words are what the code reads back into the settings byte: they stay.
    auto* parity = control<QComboBox>(*d, 1019);
    ASSERT_EQ(parity->count(), 3);
    EXPECT_EQ(parity->itemText(2), "НЕЧЕТ");
    // The port list's words stay too; the tooltip behind "НЕТ" is translated.
    auto* ports = control<QComboBox>(*d, 1023);
    EXPECT_EQ(ports->itemText(ports->count() - 1), "НЕТ");
    EXPECT_EQ(ports->itemData(ports->count() - 1, Qt::ToolTipRole).toString(), "port not used");

    d->startWrite();  // nobody chose the line settings
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Baud rate, parity or stop bits not chosen");
    EXPECT_EQ(prompter.boxes[0].caption, "Error");
}

TEST_F(EnglishWindowTest, SavedFileIsTheSameInBothLanguages)
{
    // The same edits saved by a Russian and by an English window, then the Russian file opened
    // and saved again by an English one: the parity and baud texts go into the settings byte.
    QByteArray saved[2];
    for (bool english : {false, true}) {
        const Language language(english);
        auto d = newWindow();
        d->session().selectModel(401);
        d->session().setDeviceId(401);
        d->decodeLinkSettings(0xD5);
        d->dataExchange().load();
        control<QLineEdit>(*d, 1012)->setText("17");
        control<QAbstractButton>(*d, 1037)->click();  // three-wire
        const QString path = folder.filePath(english ? "en.dat" : "ru.dat");
        prompter.choose(path);
        d->saveConfigFile();
        saved[english] = readFile(path);
    }
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    ASSERT_FALSE(saved[0].isEmpty());
    EXPECT_EQ(saved[1], saved[0]);

    const Language english(true);
    auto d = newWindow();
    prompter.choose(folder.filePath("ru.dat"));
    d->openConfigFile();
    prompter.choose(folder.filePath("again.dat"));
    d->saveConfigFile();
    ASSERT_TRUE(prompter.boxes.empty()) << prompter.boxes[0].text.toStdString();
    EXPECT_EQ(readFile(folder.filePath("again.dat")), saved[0]);
}

TEST_F(EnglishWindowTest, ScreenReadersHearOnlyWhatTheWindowShows)
{
    for (bool english : {false, true}) {
        const Language language(english);
        auto d = newWindow();
        d->session().selectModel(401);  // rows in the list
        d->show();
        const QSet<QString> shown = textsOnScreen(d.get());
        const QList<ExposedControl> exposed = exposedControls(d.get());
        EXPECT_GT(exposed.size(), 20);
        for (const ExposedControl& c : exposed) {
            EXPECT_TRUE(c.widget->isVisible()) << "hidden control exposed as " << c.name.toStdString();
            EXPECT_TRUE(!c.widget->isVisible() || shown.contains(c.name))
                << c.name.toStdString() << " is not on the screen (" << c.widget->metaObject()->className() << ")";
        }
        EXPECT_EQ(clippedTexts(d.get()), QStringList());
        // The never-shown buttons keep their work for the code and the tests.
        EXPECT_NE(control<QAbstractButton>(*d, 1), nullptr);
        EXPECT_NE(control<QAbstractButton>(*d, 2), nullptr);
    }
}

}  // namespace
