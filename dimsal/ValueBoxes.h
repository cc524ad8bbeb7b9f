#pragma once

#include "Values.h"

#include <QString>

#include <array>

// Where the monitor's form shows each parameter: control identifiers of the value boxes, their
// labels and group boxes, and the captions that change with the display kind. The core knows
// parameters only; this is the form's side of them.

// The caption of the units toggle in either display: "Код" / "Физ. ед".
QString unitsToggleCaption(bool physicalUnits);

// The caption of a group box in either display: UTF-8 source texts of the context "ValueBoxes",
// shown through QCoreApplication::translate.
struct GroupCaption {
    int controlId;
    const char* codeCaption;
    const char* physicalCaption;
};
extern const std::array<GroupCaption, 7> kGroupCaptions;  // 1002, 1003, 1027, 1041, 1054, 1055, 1037

// The control ids of the value box and label of parameter j 0..26 (the frequency has no label:
// 0), and the group box it sits in.
struct ParameterControls {
    int valueBox;
    int label;
    int group;
};
extern const std::array<ParameterControls, kValueBoxCount> kParameterControls;

// The boxes of MonitorValues' other texts, in the order of its arrays.
inline constexpr std::array<int, 5> kSpareBoxes = {1077, 1080, 1082, 1084, 1086};
inline constexpr std::array<int, 3> kPowerFactorBoxes = {1102, 1104, 1106};
inline constexpr int kPositiveSequenceBox = 1087;  // "I1"
inline constexpr int kNegativeSequenceBox = 1089;  // "I2"
inline constexpr int kRepliesBox = 1052;
inline constexpr int kRequestsBox = 1051;
