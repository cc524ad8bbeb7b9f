#include "DeviceModel.h"

#include <QStringView>

#include <array>

namespace {

// Every measured parameter a transducer of the family can publish, laid out for cell size 2.
// The phase letters and the symbols in parentheses are Latin: the monitor recognises a row by the
// symbol and closing parenthesis at the end of its name.
struct ParameterRow {
    const char* name;
    const char* address;
    const char* size;
};

constexpr std::array<ParameterRow, 37> kParameterTable{{
    {"Действующее значение напряжения фазы A (Ua)", "0x0000", "2"},
    {"Действующее значение напряжения фазы B (Ub)", "0x0001", "2"},
    {"Действующее значение напряжения фазы C (Uc)", "0x0002", "2"},
    {"Действующее значение напряжения нулевой последовательности (Uo)", "0x0003", "2"},
    {"Действующее значение силы тока фазы A (Ia)", "0x0004", "2"},
    {"Действующее значение силы тока фазы B (Ib)", "0x0005", "2"},
    {"Действующее значение силы тока фазы C (Ic)", "0x0006", "2"},
    {"Действующее значение силы тока нулевой последовательности (Io)", "0x0007", "2"},
    {"Действующее значение междуфазного напряжения (Uab)", "0x0008", "2"},
    {"Действующее значение междуфазного напряжения (Ubc)", "0x0009", "2"},
    {"Действующее значение междуфазного напряжения (Uca)", "0x000A", "2"},
    {"Активная мощность фазы A (Pa)", "0x000B", "2"},
    {"Активная мощность фазы B (Pb)", "0x000C", "2"},
    {"Активная мощность фазы C (Pc)", "0x000D", "2"},
    {"Активная мощность трехфазной системы (P)", "0x000E", "2"},
    {"Реактивная мощность фазы A (Qa)", "0x000F", "2"},
    {"Реактивная мощность фазы B (Qb)", "0x0010", "2"},
    {"Реактивная мощность фазы C (Qc)", "0x0011", "2"},
    {"Реактивная мощность трехфазной системы (Q)", "0x0012", "2"},
    {"Полная мощность фазы A (Sa)", "0x0013", "2"},
    {"Полная мощность фазы B (Sb)", "0x0014", "2"},
    {"Полная мощность фазы C (Sc)", "0x0015", "2"},
    {"Полная мощность трехфазной системы (S)", "0x0016", "2"},
    {"Реактивная мощность фазы A (Q'a)", "0x0017", "2"},
    {"Реактивная мощность фазы B (Q'b)", "0x0018", "2"},
    {"Реактивная мощность фазы C (Q'c)", "0x0019", "2"},
    {"Реактивная мощность трехфазной системы (Q')", "0x001A", "2"},
    {"Полная мощность фазы A (S'a)", "0x001B", "2"},
    {"Полная мощность фазы B (S'b)", "0x001C", "2"},
    {"Полная мощность фазы C (S'c)", "0x001D", "2"},
    {"Частота (f)", "0x001E", "2"},
    {"Сброс накопленной энергии (Wrst)", "0x001F", "1"},
    {"Время интегрирования электрической энергии (te)", "0x0020", "4"},
    {"Активная энергия трехфазной системы прямое направление (Wp+)", "0x0022", "5"},
    {"Активная энергия трехфазной системы обратное направление (Wp-)", "0x0025", "5"},
    {"Реактивная энергия трехфазной системы прямое направление (Wq+)", "0x0028", "5"},
    {"Реактивная энергия трехфазной системы обратное направление (Wq-)", "0x002B", "5"},
}};

// The setup registers every model carries after its listed rows, addressed by bytes from 0xFF00.
// They are never shown; their texts travel to the transducer and into files exactly as written.
// In these names the phase letter A is Cyrillic, B and C are Latin.
struct SetupRow {
    const char* name;
    const char* address;
    const char* size;
    const char* coefficient;
};

constexpr std::array<SetupRow, 9> kSetupTable{{
    {"Режим (4-х или 3-х проводная сеть)", "0xFF00", "1", "5000"},
    {"Коэффициент настройки частотомера", "0xFF01", "4", "5000"},
    {"Коэффициент настройки тока по фазе А", "0xFF05", "2", "5000"},
    {"Коэффициент настройки тока по фазе B", "0xFF07", "2", "5000"},
    {"Коэффициент настройки тока по фазе C", "0xFF09", "2", "5000"},
    {"Коэффициент настройки напряжения по фазе А", "0xFF0B", "2", "5000"},
    {"Коэффициент настройки напряжения по фазе B", "0xFF0D", "2", "5000"},
    {"Коэффициент настройки напряжения по фазе C", "0xFF0F", "2", "5000"},
    {"Контрольная сумма блока настройки", "0xFF11", "1", "5000"},
}};

constexpr int kRows1xx[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int kRows2xx[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr int kRows3xx[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                            13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
// Model 400 has no Q' total and no S' rows: frequency follows the Q'c row with a gap in addresses.
constexpr int kRows400[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                            14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30};
constexpr int kRows401[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                            19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};

const std::array<DeviceModel, 5> kModels{{
    {100, "QZV_1XX.dat", kRows1xx},
    {200, "QZV_2XX.dat", kRows2xx},
    {300, "QZV_3XX.dat", kRows3xx},
    {400, "QZV_4XX.dat", kRows400},
    {401, "QZV_4XX.dat", kRows401},
}};

}  // namespace

const DeviceModel* findDeviceModel(int id)
{
    for (const DeviceModel& model : kModels) {
        if (model.id == id)
            return &model;
    }
    return nullptr;
}

RegisterMap defaultRegisterMap(const DeviceModel& model)
{
    RegisterMap map;
    for (int row : model.listedRows) {
        if (row < 0 || row >= static_cast<int>(kParameterTable.size()))
            continue;
        const ParameterRow& parameter = kParameterTable[static_cast<std::size_t>(row)];
        const QString name = QString::fromUtf8(parameter.name);
        // Every default row has factor 1.
        const QString coefficient = isDirectScale(name) ? QStringLiteral("1.000") : QStringLiteral("5000");
        map.append({name, QString::fromUtf8(parameter.address), QString::fromUtf8(parameter.size), coefficient}, 0);
    }
    for (const SetupRow& setup : kSetupTable) {
        map.append({QString::fromUtf8(setup.name), QString::fromUtf8(setup.address), QString::fromUtf8(setup.size),
                    QString::fromUtf8(setup.coefficient)},
                   1);
    }
    return map;
}

bool isDirectScale(const QString& name)
{
    // A plain case-sensitive substring test: "te" anywhere makes a row direct, while the setup row
    // "Коэффициент настройки частотомера" is not (its "частот" is lower case).
    // Views of literals: files and replies ask this for every row, so nothing is allocated.
    static constexpr QStringView kMarkers[] = {u"Частота", u"Wrst", u"te", u"Wp+", u"Wp-", u"Wq+", u"Wq-"};
    for (const QStringView marker : kMarkers) {
        if (name.contains(marker))
            return true;
    }
    return false;
}

CoefficientKind coefficientKind(const QString& name)
{
    if (isDirectScale(name))
        return CoefficientKind::Direct;
    if (name.contains(QStringView(u"мощность")))
        return CoefficientKind::K2;
    return CoefficientKind::K1;
}

int cellCount(int size, int cellSize)
{
    if (cellSize <= 0)
        cellSize = 1;  // what the window itself puts in place of a typed 0
    if (size <= 0)
        return 0;
    return size / cellSize + (size % cellSize != 0 ? 1 : 0);
}
