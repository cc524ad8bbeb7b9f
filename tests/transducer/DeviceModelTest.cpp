/*
 * Checks the default register tables for identifiers 100, 200, 300, 400 and 401, together with the
 * rules that pick a row's coefficient scale from its name and work out how many addresses a row
 * takes. findDeviceModel gives a model or null, and defaultRegisterMap expands a model into its
 * listed rows followed by nine hidden setup rows. The layout test joins these parts by recomputing
 * addresses from the preceding row with cellCount. Names are compared exactly, so Latin and
 * Cyrillic letters that look alike are different here.
 */
#include "DeviceModel.h"
#include "TextRules.h"

#include <gtest/gtest.h>

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// The order is name, address, size in bytes and coefficient; as the four share one type, the
// compiler will not notice a swap.
RegisterEntry entry(const char* name, const char* address, const char* size, const char* coefficient)
{
    return {u(name), u(address), u(size), u(coefficient)};
}

// The first phase letter is written as UTF-8 escapes because it looks just like a Latin A, while B
// and C beside it are Latin. Typing a Latin A instead would break the comparison with the default
// map.
const RegisterEntry kSetupRows[] = {
    entry("Режим (4-х или 3-х проводная сеть)", "0xFF00", "1", "5000"),
    entry("Коэффициент настройки частотомера", "0xFF01", "4", "5000"),
    entry("Коэффициент настройки тока по фазе \xD0\x90", "0xFF05", "2", "5000"),  // Cyrillic А
    entry("Коэффициент настройки тока по фазе B", "0xFF07", "2", "5000"),
    entry("Коэффициент настройки тока по фазе C", "0xFF09", "2", "5000"),
    entry("Коэффициент настройки напряжения по фазе \xD0\x90", "0xFF0B", "2", "5000"),
    entry("Коэффициент настройки напряжения по фазе B", "0xFF0D", "2", "5000"),
    entry("Коэффициент настройки напряжения по фазе C", "0xFF0F", "2", "5000"),
    entry("Контрольная сумма блока настройки", "0xFF11", "1", "5000"),
};

struct ModelCase {
    int id;
    // Identifiers 400 and 401 share one name, so the file name alone does not tell the model.
    const char* fileName;
    // Setup rows are not counted: 37 for model 401 means a map of 46 rows.
    int listed;
    RegisterEntry last;  // the last listed row
};

TEST(DeviceModels, EachKnownIdentifierGivesItsListedRowsThenNineSetupRows)
{
    const ModelCase cases[] = {
        {100, "QZV_1XX.dat", 11, entry("Действующее значение междуфазного напряжения (Uca)", "0x000A", "2", "5000")},
        {200, "QZV_2XX.dat", 15, entry("Активная мощность трехфазной системы (P)", "0x000E", "2", "5000")},
        {300, "QZV_3XX.dat", 26, entry("Реактивная мощность фазы C (Q'c)", "0x0019", "2", "5000")},
        {400, "QZV_4XX.dat", 27, entry("Частота (f)", "0x001E", "2", "1.000")},
        {401, "QZV_4XX.dat", 37,
         entry("Реактивная энергия трехфазной системы обратное направление (Wq-)", "0x002B", "5", "1.000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const DeviceModel* model = findDeviceModel(c.id);
        // Stops the test before the null pointer would be dereferenced.
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->id, c.id);
        EXPECT_STREQ(model->defaultFileName, c.fileName);
        const RegisterMap map = defaultRegisterMap(*model);
        ASSERT_EQ(map.registerRows.size(), c.listed + 9);
        // The flags form a list parallel to the rows, so both sizes are asserted before either is
        // indexed.
        ASSERT_EQ(map.rowHidden.size(), c.listed + 9);
        EXPECT_EQ(map.listedCount(), c.listed);
        EXPECT_EQ(map.registerRows[0], entry("Действующее значение напряжения фазы A (Ua)", "0x0000", "2", "5000"));
        EXPECT_EQ(map.registerRows[c.listed - 1], c.last);
        for (int i = 0; i < c.listed; ++i)
            EXPECT_EQ(map.rowHidden[i], 0) << "row " << i;
        // Setup rows start at index c.listed, right behind the last listed row, and are the same
        // for the five models.
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(map.registerRows[c.listed + k], kSetupRows[k]) << "setup row " << k;
            EXPECT_EQ(map.rowHidden[c.listed + k], 1) << "setup row " << k;
        }
    }
}

TEST(DeviceModels, Model401RowsNamedByTheTable)
{
    const RegisterMap map = defaultRegisterMap(*findDeviceModel(401));
    ASSERT_EQ(map.registerRows.size(), 46);
    EXPECT_EQ(map.registerRows[11], entry("Активная мощность фазы A (Pa)", "0x000B", "2", "5000"));
    EXPECT_EQ(map.registerRows[23], entry("Реактивная мощность фазы A (Q'a)", "0x0017", "2", "5000"));
    EXPECT_EQ(map.registerRows[30], entry("Частота (f)", "0x001E", "2", "1.000"));
    EXPECT_EQ(map.registerRows[31], entry("Сброс накопленной энергии (Wrst)", "0x001F", "1", "1.000"));
    EXPECT_EQ(map.registerRows[32], entry("Время интегрирования электрической энергии (te)", "0x0020", "4", "1.000"));
    EXPECT_EQ(map.registerRows[33],
              entry("Активная энергия трехфазной системы прямое направление (Wp+)", "0x0022", "5", "1.000"));
}

// Covers listed rows alone, since the setup names do contain a Cyrillic phase letter and do not
// all end in a bracketed symbol.
TEST(DeviceModels, ListedNamesUseLatinPhaseLettersAndSymbols)
{
    const RegisterMap map = defaultRegisterMap(*findDeviceModel(401));
    for (int i = 0; i < map.listedCount(); ++i) {
        const QString& name = map.registerRows[i].name;
        // The search runs from the end because the symbol is the last bracketed part of the name.
        const qsizetype open = name.lastIndexOf(u'(');
        ASSERT_GE(open, 0) << i;
        ASSERT_TRUE(name.endsWith(u')')) << i;
        for (qsizetype k = open; k < name.size(); ++k)
            EXPECT_LT(name[k].unicode(), 0x80) << "row " << i << " symbol";
        // "фазы X": the phase letter is Latin.
        const qsizetype phase = name.indexOf(u("фазы "));
        // Names of three-phase totals lack this word and give -1, so they have no letter to check.
        if (phase >= 0) {
            // The searched word and its blank are five characters, which puts the letter at phase
            // + 5. The index stays in range because the name ends with a bracket after the blank.
            EXPECT_LT(name[phase + 5].unicode(), 0x80) << "row " << i << " phase letter";
        }
    }
}

// Model 401's rows 26 to 29 are absent from model 400, so its frequency row moves up from index 30
// to 26 but keeps address 0x001E.
TEST(DeviceModels, Model400SkipsTheQPrimeTotalAndSPrimeRows)
{
    const RegisterMap m400 = defaultRegisterMap(*findDeviceModel(400));
    const RegisterMap m401 = defaultRegisterMap(*findDeviceModel(401));
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(m400.registerRows[i], m401.registerRows[i]) << i;
    EXPECT_EQ(m400.registerRows[26], m401.registerRows[30]);
}

TEST(DeviceModels, OtherIdentifiersNameNoModel)
{
    // Identifiers match exactly: 101 does not fall back to 100, and the sign of -100 is not
    // dropped.
    for (int id : {0, 101, 402, 1, 99, 500, -100, 65535})
        EXPECT_EQ(findDeviceModel(id), nullptr) << id;
}

// Addresses count cells, not bytes. In model 401 the four-byte row at 0x0020 takes two 2-byte
// cells, so the next starts at 0x0022; that one has five bytes, takes three cells and is followed
// by 0x0025. A new or resized row has to move the rows behind it accordingly.
TEST(DeviceModels, DefaultMapsAreLaidOutForCellSizeTwo)
{
    for (int id : {100, 200, 300, 400, 401}) {
        const RegisterMap map = defaultRegisterMap(*findDeviceModel(id));
        const int listed = map.listedCount();
        // Starts at 1 because each address is derived from the row before.
        for (int i = 1; i < listed; ++i) {
            if (id == 400 && i == listed - 1)
                continue;  // the frequency row follows a gap of four addresses
            const unsigned previous = parseHexText(map.registerRows[i - 1].address);
            const int previousSize = static_cast<int>(parseDecimalText(map.registerRows[i - 1].size));
            EXPECT_EQ(parseHexText(map.registerRows[i].address), previous + cellCount(previousSize, 2))
                << "model " << id << " row " << i;
        }
        // Setup rows are addressed by bytes from 0xFF00.
        for (int k = listed + 1; k < map.registerRows.size(); ++k) {
            const unsigned previous = parseHexText(map.registerRows[k - 1].address);
            const int previousSize = static_cast<int>(parseDecimalText(map.registerRows[k - 1].size));
            // The size is added without cellCount: 0xFF01 plus 4 bytes gives 0xFF05, where 2-byte
            // cells would give 0xFF03. The loop starts at the second setup row, as the first does
            // not continue the listed addresses.
            EXPECT_EQ(parseHexText(map.registerRows[k].address), previous + previousSize) << "model " << id;
        }
    }
    const RegisterMap m400 = defaultRegisterMap(*findDeviceModel(400));
    EXPECT_EQ(m400.registerRows[25].address, u("0x0019"));
    // The two-byte row at 0x0019 would be followed by 0x001A; the frequency row sits at 0x001E
    // instead, which is why the loop above skips it.
    EXPECT_EQ(m400.registerRows[26].address, u("0x001E"));
}

struct KindCase {
    const char* name;
    CoefficientKind kind;
};

// The name alone decides the scale, so renaming a row can change how its coefficient is read.
// Matching is case-sensitive and works on parts of words: "te" anywhere makes a row direct, while
// "TE" does not. Energy rows are direct and power rows K2, though both can begin with the same
// adjective.
TEST(CoefficientKinds, ChosenByTheName)
{
    const KindCase cases[] = {
        {"Частота (f)", CoefficientKind::Direct},
        {"Время интегрирования электрической энергии (te)", CoefficientKind::Direct},
        {"Сброс накопленной энергии (Wrst)", CoefficientKind::Direct},
        {"Активная энергия трехфазной системы прямое направление (Wp+)", CoefficientKind::Direct},
        {"Активная энергия трехфазной системы обратное направление (Wp-)", CoefficientKind::Direct},
        {"Реактивная энергия трехфазной системы прямое направление (Wq+)", CoefficientKind::Direct},
        {"Реактивная энергия трехфазной системы обратное направление (Wq-)", CoefficientKind::Direct},
        {"any name with te inside", CoefficientKind::Direct},
        {"Коэффициент настройки частотомера", CoefficientKind::K1},  // lower-case "частот"
        {"Активная мощность фазы A (Pa)", CoefficientKind::K2},
        {"Полная мощность трехфазной системы (S)", CoefficientKind::K2},
        {"Действующее значение напряжения фазы A (Ua)", CoefficientKind::K1},
        {"Режим (4-х или 3-х проводная сеть)", CoefficientKind::K1},
        {"Контрольная сумма блока настройки", CoefficientKind::K1},
        {"TE upper case", CoefficientKind::K1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(coefficientKind(u(c.name)), c.kind) << c.name;
        // isDirectScale has to agree with coefficientKind, or one row would be treated as both
        // direct and scaled.
        EXPECT_EQ(isDirectScale(u(c.name)), c.kind == CoefficientKind::Direct) << c.name;
    }
}

struct CellCase {
    const char* what;
    int size;
    int cellSize;
    int expected;
};

// A partly filled cell still counts as one: 5 bytes in 2-byte cells take 3. A cell size of 0 is
// treated as 1, so 5 bytes take 5 cells, and a negative size gives 0 rather than a negative step
// between addresses.
TEST(CellCount, RoundsUpAndNeverDividesByZero)
{
    const CellCase cases[] = {
        {"5 bytes in 2-byte cells", 5, 2, 3},
        {"4 bytes in 2-byte cells", 4, 2, 2},
        {"1 byte takes a whole cell", 1, 2, 1},
        {"0 bytes take none", 0, 2, 0},
        {"5 bytes in 4-byte cells", 5, 4, 2},
        {"2 bytes in 4-byte cells", 2, 4, 1},
        {"10 bytes in 2-byte cells", 10, 2, 5},
        {"cell size 0 counts as 1", 5, 0, 5},
        {"cell size 0, size 0", 0, 0, 0},
        {"cell size from a file above 4", 255, 255, 1},
        {"negative size occupies nothing", -3, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cellCount(c.size, c.cellSize), c.expected) << c.what;
}

} // namespace
