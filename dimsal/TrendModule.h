#pragma once

#include "TrendView.h"

#include <QString>

// The trend module, found where the build and the install put it beside the program:
// `programDir`/QZV_TREND_MODULE (a path relative to the program's folder, fixed at build time).
// Loaded once and kept for the process's life; nullptr maker with the loader's reason when it
// cannot be loaded.
struct TrendModule {
    TrendMaker maker = nullptr;
    QString error;
};
TrendModule loadTrendModule(const QString& programDir);
