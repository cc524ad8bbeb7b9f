#include "ControlIds.h"

#include "TestApp.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(ControlIds, SetReadAndFind)
{
    testApp();
    QWidget window;
    setControlId(&window, 102);
    auto* group = new QGroupBox(&window);
    auto* edit = new QLineEdit(group);
    auto* first = new QPushButton(QStringLiteral("first"), &window);
    auto* second = new QPushButton(QStringLiteral("second"), group);
    auto* plain = new QPushButton(QStringLiteral("plain"), &window);
    setControlId(edit, 1000);
    setControlId(first, 1);
    setControlId(second, 1);

    EXPECT_EQ(controlId(edit), 1000);
    EXPECT_EQ(controlId(plain), 0) << "a control without a number reads 0";
    EXPECT_EQ(controlId(nullptr), 0);

    EXPECT_EQ(findControl(&window, 102), &window) << "the root itself counts";
    EXPECT_EQ(findControl(&window, 1000), edit) << "nested descendants are found";
    EXPECT_EQ(findControl(group, 1), second) << "the search stays below its root";
    EXPECT_EQ(findControl(&window, 4242), nullptr);
    EXPECT_EQ(findControl(nullptr, 1), nullptr);

    EXPECT_EQ(findControlAs<QLineEdit>(&window, 1000), edit);
    EXPECT_EQ(findControlAs<QPushButton>(&window, 1000), nullptr) << "wrong type gives nullptr";
}
