/*
 * Presents the differences between two configurations as a table and as tab-separated text. The
 * constructor copies both configurations, has the differences computed, adjusts that list when no
 * line settings were chosen, and only then builds the summary and the table from it. One function
 * turns a difference into its five column texts for the table and the clipboard alike, so the two
 * agree. The list does not change after construction.
 */
#include "CompareDialog.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Only marked for translation here; headings() looks the texts up when called, under the same
// context name. Their order must match the list that cells() returns, and their number sets the
// table's column count.
const char* const kHeadings[] = {
    QT_TRANSLATE_NOOP("CompareDialog", "Строка"), QT_TRANSLATE_NOOP("CompareDialog", "Имя регистра"),
    QT_TRANSLATE_NOOP("CompareDialog", "Поле"), QT_TRANSLATE_NOOP("CompareDialog", "В окне"),
    QT_TRANSLATE_NOOP("CompareDialog", "В файле")};

QStringList headings()
{
    QStringList texts;
    for (const char* heading : kHeadings)
        texts << QCoreApplication::translate("CompareDialog", heading);
    return texts;
}

QString fieldName(ConfigDifference::Field field)
{
    using Field = ConfigDifference::Field;
    switch (field) {
    case Field::DeviceId:
        return QCoreApplication::translate("CompareDialog", "Идентификатор устройства");
    case Field::DeviceAddress:
        return QCoreApplication::translate("CompareDialog", "Адрес устройства");
    case Field::LinkSettings:
        return QCoreApplication::translate("CompareDialog", "Настройки линии");
    case Field::CellSize:
        return QCoreApplication::translate("CompareDialog", "Размер ячейки памяти, байт");
    case Field::NetworkMode:
        return QCoreApplication::translate("CompareDialog", "Режим сети");
    case Field::RowCount:
        return QCoreApplication::translate("CompareDialog", "Число строк");
    case Field::RowName:
        return QCoreApplication::translate("CompareDialog", "Имя регистра");
    case Field::RowAddress:
        return QCoreApplication::translate("CompareDialog", "Адрес");
    case Field::RowSize:
        return QCoreApplication::translate("CompareDialog", "Байт");
    case Field::RowCoefficient:
        return QStringLiteral("K1(K2)");
    }
    return {};
}

// The line settings in the words of the form, the byte after them.
QString linkText(std::uint8_t settings)
{
    // For example 0x95 reads as "RTU, 9600, НЕТ, 2 (0x95)". A code that names no rate shows "?",
    // and the byte in brackets still tells which code it was.
    QString baud = LinkSettings::baudText(settings & 0x0F);
    if (baud.isEmpty())
        baud = QStringLiteral("?");
    return QStringLiteral("%1, %2, %3, %4 (%5)")
        .arg(LinkSettings::isRtu(settings) ? QStringLiteral("RTU") : QStringLiteral("ASCII"), baud,
             LinkSettings::parityText(settings), LinkSettings::stopBitsText(settings),
             QString::asprintf("0x%02X", settings));
}

// The radio the byte selects; a byte that is neither mode is shown as it is.
QString networkText(NetworkMode mode)
{
    switch (mode) {
    case NetworkMode::ThreeWire:
        return QCoreApplication::translate("CompareDialog", "3-х проводная сеть");
    case NetworkMode::FourWire:
        return QCoreApplication::translate("CompareDialog", "4-х проводная сеть");
    }
    return QString::asprintf("0x%02X", static_cast<unsigned>(mode));
}

// A row's name, empty for a row the configuration does not have.
QString rowName(const ConfigFileContents& contents, int row)
{
    // Covers both a difference that belongs to no row (-1) and a row past the end of the shorter
    // configuration.
    return row >= 0 && row < contents.rows.size() ? contents.rows[row].name : QString();
}

}  // namespace

CompareDialog::CompareDialog(const ConfigFileContents& current, const ConfigFileContents& file, const QString& path,
                             bool lineSettingsChosen, QWidget* parent)
    : QDialog(parent)
    , current_(current)
    , file_(file)
    , lineSettingsChosen_(lineSettingsChosen)
    , differences_(compareConfigurations(current, file))
{
    using Field = ConfigDifference::Field;
    if (!lineSettingsChosen_) {
        // Settings nobody chose differ from any file's, whatever byte the empty lists encode to.
        differences_.removeIf([](const ConfigDifference& d) { return d.field == Field::LinkSettings; });
        // Finds the first difference whose field is declared after LinkSettings, so that the
        // replacement line takes the place of the removed one. This relies on the list being in
        // field order; when no later field differs, the line goes last.
        const auto at = std::find_if(differences_.begin(), differences_.end(),
                                     [](const ConfigDifference& d) { return d.field > Field::LinkSettings; });
        // The two empty texts are not displayed, since cells() builds both sides of this field
        // itself. The entry also keeps the list from being empty, so the summary cannot claim that
        // nothing differs while the line settings are unchosen.
        differences_.insert(at, ConfigDifference{Field::LinkSettings, -1, false, {}, {}});
    }

    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(tr("Сравнение с файлом"));

    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    // A path may hold characters such as "<" or "&", which the label could otherwise take for
    // markup.
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    const QString shownPath = QDir::toNativeSeparators(path);
    summary_->setText(differences_.isEmpty() ? tr("Конфигурация в окне и файл %1 не различаются.").arg(shownPath)
                                             : tr("Чем конфигурация в окне отличается от файла %1:").arg(shownPath));
    // Read aloud as it is shown.
    summary_->setAccessibleName(summary_->text());
    layout->addWidget(summary_);

    table_ = new QTableWidget(static_cast<int>(differences_.size()), static_cast<int>(std::size(kHeadings)), this);
    table_->setObjectName(QStringLiteral("differences"));
    table_->setAccessibleName(tr("Различия"));
    table_->setHorizontalHeaderLabels(headings());
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < differences_.size(); ++r) {
        // The row order of the table is that of differences_, and each item passes into the
        // table's ownership.
        const QStringList texts = cells(differences_[r]);
        for (int c = 0; c < texts.size(); ++c)
            table_->setItem(r, c, new QTableWidgetItem(texts[c]));
    }
    // Has to follow the filling, because the widths are measured from the cells present at this
    // moment.
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    copyButton_ = new QPushButton(tr("Копировать"), this);
    copyButton_->setObjectName(QStringLiteral("copyButton"));
    copyButton_->setAccessibleName(copyButton_->text());
    // Buttons in a dialog are auto-default unless told otherwise. With this off, Enter closes the
    // window even while this button has the focus.
    copyButton_->setAutoDefault(false);
    connect(copyButton_, &QPushButton::clicked, this, &CompareDialog::copyToClipboard);
    buttons->addWidget(copyButton_);
    closeButton_ = new QPushButton(tr("Закрыть"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setAccessibleName(closeButton_->text());
    closeButton_->setDefault(true);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    resize(720, 320);
}

QStringList CompareDialog::cells(const ConfigDifference& d) const
{
    using Field = ConfigDifference::Field;
    QString row;
    // Rows count from 0 inside and from 1 on screen, so row 0 shows as "1". A difference outside
    // the rows leaves the cell blank.
    if (d.row >= 0) {
        row = QString::number(d.row + 1);
        if (d.hiddenRow)
            row += tr(" (скрытая)");
    }
    const QString name = rowName(current_, d.row);
    QString left = d.left;
    QString right = d.right;
    switch (d.field) {
    case Field::LinkSettings:
        // Both sides are worded from the stored configurations, not from the difference's own
        // texts, which are empty for the line inserted by the constructor.
        left = lineSettingsChosen_ ? linkText(current_.settings.linkSettings) : tr("не выбраны");
        right = linkText(file_.settings.linkSettings);
        break;
    case Field::NetworkMode:
        left = networkText(current_.settings.networkMode);
        right = networkText(file_.settings.networkMode);
        break;
    case Field::RowCoefficient:
        // As the list shows it: the factor times 5000, or the factor itself for direct rows.
        left = shownCoefficient(d.left, name);
        // Each side is converted under the name its own configuration gives the row, as the name
        // decides whether the scale is direct and the two names may differ.
        right = shownCoefficient(d.right, rowName(file_, d.row));
        break;
    default:
        break;
    }
    return {row, name, fieldName(d.field), left, right};
}

QString CompareDialog::text() const
{
    // Without differences the result is the heading line alone. Every line, the last included,
    // ends in a line feed.
    QString out = headings().join(u'\t') + u'\n';
    for (const ConfigDifference& d : differences_)
        out += cells(d).join(u'\t') + u'\n';
    return out;
}

void CompareDialog::copyToClipboard() const
{
    QGuiApplication::clipboard()->setText(text());
}
