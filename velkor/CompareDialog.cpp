#include "CompareDialog.h"

#include <QClipboard>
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

const QStringList kHeadings{QStringLiteral("Строка"), QStringLiteral("Имя регистра"), QStringLiteral("Поле"),
                            QStringLiteral("В окне"), QStringLiteral("В файле")};

QString fieldName(ConfigDifference::Field field)
{
    using Field = ConfigDifference::Field;
    switch (field) {
    case Field::DeviceId:
        return QStringLiteral("Идентификатор устройства");
    case Field::DeviceAddress:
        return QStringLiteral("Адрес устройства");
    case Field::LinkSettings:
        return QStringLiteral("Настройки линии");
    case Field::CellSize:
        return QStringLiteral("Размер ячейки памяти, байт");
    case Field::NetworkMode:
        return QStringLiteral("Режим сети");
    case Field::RowCount:
        return QStringLiteral("Число строк");
    case Field::RowName:
        return QStringLiteral("Имя регистра");
    case Field::RowAddress:
        return QStringLiteral("Адрес");
    case Field::RowSize:
        return QStringLiteral("Байт");
    case Field::RowCoefficient:
        return QStringLiteral("K1(K2)");
    }
    return {};
}

// The line settings in the words of the form, the byte after them.
QString linkText(std::uint8_t settings)
{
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
        return QStringLiteral("3-х проводная сеть");
    case NetworkMode::FourWire:
        return QStringLiteral("4-х проводная сеть");
    }
    return QString::asprintf("0x%02X", static_cast<unsigned>(mode));
}

// A row's name, empty for a row the configuration does not have.
QString rowName(const ConfigFileContents& contents, int row)
{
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
        const auto at = std::find_if(differences_.begin(), differences_.end(),
                                     [](const ConfigDifference& d) { return d.field > Field::LinkSettings; });
        differences_.insert(at, ConfigDifference{Field::LinkSettings, -1, false, {}, {}});
    }

    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(QStringLiteral("Сравнение с файлом"));

    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    const QString shownPath = QDir::toNativeSeparators(path);
    summary_->setText(differences_.isEmpty()
                          ? QStringLiteral("Конфигурация в окне и файл %1 не различаются.").arg(shownPath)
                          : QStringLiteral("Чем конфигурация в окне отличается от файла %1:").arg(shownPath));
    summary_->setAccessibleName(QStringLiteral("Итог сравнения"));
    layout->addWidget(summary_);

    table_ = new QTableWidget(static_cast<int>(differences_.size()), static_cast<int>(kHeadings.size()), this);
    table_->setObjectName(QStringLiteral("differences"));
    table_->setAccessibleName(QStringLiteral("Различия"));
    table_->setHorizontalHeaderLabels(kHeadings);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < differences_.size(); ++r) {
        const QStringList texts = cells(differences_[r]);
        for (int c = 0; c < texts.size(); ++c)
            table_->setItem(r, c, new QTableWidgetItem(texts[c]));
    }
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    copyButton_ = new QPushButton(QStringLiteral("Копировать"), this);
    copyButton_->setObjectName(QStringLiteral("copyButton"));
    copyButton_->setAccessibleName(QStringLiteral("Копировать"));
    copyButton_->setAutoDefault(false);
    connect(copyButton_, &QPushButton::clicked, this, &CompareDialog::copyToClipboard);
    buttons->addWidget(copyButton_);
    closeButton_ = new QPushButton(QStringLiteral("Закрыть"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setAccessibleName(QStringLiteral("Закрыть"));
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
    if (d.row >= 0) {
        row = QString::number(d.row + 1);
        if (d.hiddenRow)
            row += QStringLiteral(" (скрытая)");
    }
    const QString name = rowName(current_, d.row);
    QString left = d.left;
    QString right = d.right;
    switch (d.field) {
    case Field::LinkSettings:
        left = lineSettingsChosen_ ? linkText(current_.settings.linkSettings) : QStringLiteral("не выбраны");
        right = linkText(file_.settings.linkSettings);
        break;
    case Field::NetworkMode:
        left = networkText(current_.settings.networkMode);
        right = networkText(file_.settings.networkMode);
        break;
    case Field::RowCoefficient:
        // As the list shows it: the factor times 5000, or the factor itself for direct rows.
        left = shownCoefficient(d.left, name);
        right = shownCoefficient(d.right, rowName(file_, d.row));
        break;
    default:
        break;
    }
    return {row, name, fieldName(d.field), left, right};
}

QString CompareDialog::text() const
{
    QString out = kHeadings.join(u'\t') + u'\n';
    for (const ConfigDifference& d : differences_)
        out += cells(d).join(u'\t') + u'\n';
    return out;
}

void CompareDialog::copyToClipboard() const
{
    QGuiApplication::clipboard()->setText(text());
}
