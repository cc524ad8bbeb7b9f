#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// An up/down arrow pair bound to an edit (its buddy), as the dialogs' spin buttons work: a step
// first takes the buddy's number as the position, announces the step (a handler may move the
// position itself), moves by one with wrapping at both ends, and writes the new position into
// the buddy as a plain decimal number. The Up and Down keys in the buddy step it too.
class SpinButton : public QWidget {
    Q_OBJECT
public:
    explicit SpinButton(QWidget* parent = nullptr);

    void setBuddy(QLineEdit* buddy);
    QLineEdit* buddy() const { return buddy_; }
    void setRange(int minimum, int maximum);
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    void setPosition(int position);
    int position() const { return pos_; }

    // One step: +1 up, -1 down.
    void step(int delta);

signals:
    // Sent before the position moves; the handler may call setPosition.
    void aboutToStep(int delta);
    // Sent after the new position has been written into the buddy. An edit reports every text
    // written into it, but QLineEdit keeps quiet when the text is the one it already shows: a
    // buddy's handler that must see every step listens here as well.
    void stepped(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* buddy_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
    int min_ = 0;
    int max_ = 100;
    int pos_ = 0;
};
