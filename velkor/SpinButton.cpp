/*
 * Steps a bounded number that is shown in a separate line edit. Arrow clicks and the edit's Up and
 * Down keys, caught by an event filter, meet in step, which re-reads the text, lets listeners
 * adjust the position, then moves it and writes it back. setRange and setPosition change only the
 * stored position, not the text.
 */
#include "SpinButton.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

SpinButton::SpinButton(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        b->setFixedWidth(16);
        layout->addWidget(b);
    }
    connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SpinButton::setBuddy(QLineEdit* buddy)
{
    if (buddy_)
        buddy_->removeEventFilter(this);
    buddy_ = buddy;
    if (buddy_)
        buddy_->installEventFilter(this);
}

void SpinButton::setRange(int minimum, int maximum)
{
    // The minimum must not exceed the maximum, because std::clamp is undefined otherwise.
    min_ = minimum;
    max_ = maximum;
    pos_ = std::clamp(pos_, min_, max_);
}

void SpinButton::setPosition(int position)
{
    pos_ = std::clamp(position, min_, max_);
}

void SpinButton::step(int delta)
{
    if (buddy_) {
        bool ok = false;
        const int value = buddy_->text().trimmed().toInt(&ok, 10);
        // Text that is not a decimal integer leaves the position as it was. With a range of 0 to
        // 100, a typed 150 is clamped to 100, so a step up wraps to 0.
        if (ok)
            setPosition(value);
    }
    emit aboutToStep(delta);
    // The position is read only after the signal, since a handler may have changed it.
    long next = static_cast<long>(pos_) + delta;
    if (next > max_)
        next = min_;
    else if (next < min_)
        next = max_;
    pos_ = static_cast<int>(next);
    if (buddy_)
        buddy_->setText(QString::number(pos_));
    emit stepped(pos_);
}

bool SpinButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == buddy_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up) {
            step(+1);
            // Consumes the key, so the edit does not act on it too.
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            step(-1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
