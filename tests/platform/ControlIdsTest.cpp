#include "ControlIds.h"

#include "TestApp.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window (102) with a group box holding an edit (1000) and a second button numbered 1; the first
// button numbered 1 is straight on the window, and one button has no number.
class ControlIds : public ::testing::Test {
protected:
    void SetUp() override
    {
        setControlId(&window, 102);
        setControlId(edit, 1000);
        setControlId(first, 1);
        setControlId(second, 1);
    }

    QApplication& app = testApp();  // first: the widgets below need it
    QWidget window;
    QGroupBox* group = new QGroupBox(&window);
    QLineEdit* edit = new QLineEdit(group);
    QPushButton* first = new QPushButton(QStringLiteral("first"), &window);
    QPushButton* second = new QPushButton(QStringLiteral("second"), group);
    QPushButton* plain = new QPushButton(QStringLiteral("plain"), &window);
};

}  // namespace

TEST_F(ControlIds, SetReadAndFind)
{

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

// The index answers as findControl does: the first control of a number, the root itself, nothing
// for an unknown number or a control gone since.
TEST_F(ControlIds, IndexFindsWhatTheWalkFinds)
{
    auto* gone = new QPushButton(QStringLiteral("gone"), &window);
    setControlId(gone, 7);
    const ControlIndex index(&window);
    for (int id : {102, 1000, 1, 7, 4242})
        EXPECT_EQ(index.find(id), findControl(&window, id)) << "id " << id;
    EXPECT_EQ(index.findAs<QLineEdit>(1000), edit);
    EXPECT_EQ(index.findAs<QPushButton>(1000), nullptr);
    delete gone;
    EXPECT_EQ(index.find(7), nullptr);
    EXPECT_EQ(ControlIndex().find(1), nullptr);
}
