#pragma once

#include "RegisterMap.h"

#include <QString>

#include <span>

// The five known transducer models. The parameter and setup tables live in DeviceModel.cpp as
// data, in one place.
struct DeviceModel {
    int id;                           // 100, 200, 300, 400, 401
    const char* defaultFileName;      // "QZV_1XX.dat" ... "QZV_4XX.dat"
    std::span<const int> listedRows;  // row numbers of the parameter table, in list order
};

// The model an identifier names, nullptr for any other identifier.
const DeviceModel* findDeviceModel(int id);

// The model's default map: its listed rows (factor 1: "5000", or "1.000" for direct rows),
// then the nine hidden setup rows.
RegisterMap defaultRegisterMap(const DeviceModel& model);

// Row kinds decide how a coefficient text reads and what range the editor allows.
enum class CoefficientKind { K1, K2, Direct };
// Direct when the name contains "Частота", "Wrst", "te", "Wp+", "Wp-", "Wq+" or "Wq-";
// otherwise K2 when it contains "мощность", else K1.
bool isDirectScale(const QString& name);
CoefficientKind coefficientKind(const QString& name);

// Cells of `cellSize` bytes that `size` bytes occupy, rounded up. A cell size of 0 (fresh window,
// or 0 reported by a transducer or a file) counts as 1 so that it never divides.
int cellCount(int size, int cellSize);
