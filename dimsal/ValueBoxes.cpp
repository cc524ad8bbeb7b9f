/*
 * Ties the monitor's parameters to the control identifiers and captions of its form, as constant
 * tables plus one caption lookup. The tables hold untranslated source texts, which are translated
 * only when shown.
 */
#include "ValueBoxes.h"

#include <QCoreApplication>

// QT_TRANSLATE_NOOP only marks a text for extraction and leaves the literal unchanged, so the
// context given here must be the one used at lookup.
const std::array<GroupCaption, 7> kGroupCaptions = {{
    {1002, QT_TRANSLATE_NOOP("ValueBoxes", "Напряжение"), QT_TRANSLATE_NOOP("ValueBoxes", "Напряжение, В")},
    {1003, QT_TRANSLATE_NOOP("ValueBoxes", "Ток"), QT_TRANSLATE_NOOP("ValueBoxes", "Ток, А")},
    {1027, QT_TRANSLATE_NOOP("ValueBoxes", "Активная мощность"),
     QT_TRANSLATE_NOOP("ValueBoxes", "Активная мощность, Вт")},
    {1041, QT_TRANSLATE_NOOP("ValueBoxes", "Реактивная мощность"),
     QT_TRANSLATE_NOOP("ValueBoxes", "Реактивная мощность, вар")},
    {1054, QT_TRANSLATE_NOOP("ValueBoxes", "Реактивная мощность"),
     QT_TRANSLATE_NOOP("ValueBoxes", "Реактивная мощность (Q'),вар")},
    {1055, QT_TRANSLATE_NOOP("ValueBoxes", "Полная мощность"), QT_TRANSLATE_NOOP("ValueBoxes", "Полная мощность, ВА")},
    {1037, QT_TRANSLATE_NOOP("ValueBoxes", "Частота"), QT_TRANSLATE_NOOP("ValueBoxes", "Частота, Гц")},
}};

// The position is the parameter number j, so rows must not be reordered: 4 is Ia, 11 is Pa, 26 is
// f. Identifiers cannot be computed from each other: most labels are one below their box, but S
// pairs 1062 with 1036.
const std::array<ParameterControls, kValueBoxCount> kParameterControls = {{
    {1005, 1004, 1002}, {1007, 1006, 1002}, {1009, 1008, 1002}, {1026, 1025, 1002},  // Ua Ub Uc Uo
    {1015, 1014, 1003}, {1017, 1016, 1003}, {1019, 1018, 1003}, {1029, 1028, 1003},  // Ia Ib Ic Io
    {1064, 1063, 1002}, {1066, 1065, 1002}, {1068, 1067, 1002},                      // Uab Ubc Uca
    {1031, 1030, 1027}, {1033, 1032, 1027}, {1035, 1034, 1027}, {1039, 1038, 1027},  // Pa Pb Pc P
    {1043, 1042, 1041}, {1045, 1044, 1041}, {1047, 1046, 1041}, {1049, 1048, 1041},  // Qa Qb Qc Q
    {1057, 1056, 1055}, {1059, 1058, 1055}, {1061, 1060, 1055}, {1062, 1036, 1055},  // Sa Sb Sc S
    {1071, 1070, 1054}, {1073, 1072, 1054}, {1075, 1074, 1054},                      // Q'a Q'b Q'c
    {1053, 0, 1037},                                                                 // f
}};

// Translated at each call, so the caption follows the translators installed at that moment.
QString unitsToggleCaption(bool physicalUnits)
{
    return physicalUnits ? QCoreApplication::translate("ValueBoxes", "Физ. ед")
                         : QCoreApplication::translate("ValueBoxes", "Код");
}
