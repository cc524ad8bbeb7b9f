#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

#include <future>
#include <optional>

// A program's window icon, read from the pictures the build renders (cmake/WindowIcons.cmake) on a
// thread of its own: the first image a program reads makes Qt load and ask each of its image
// plugins, a millisecond and more that the window's construction need not wait for. Made before
// the window's form, taken when the window sets its icon.
class WindowIconReader {
public:
    // The pictures of ":/NAME/icons/"; the resources must be registered already.
    explicit WindowIconReader(const QString& name);
    ~WindowIconReader();
    WindowIconReader(const WindowIconReader&) = delete;
    WindowIconReader& operator=(const WindowIconReader&) = delete;

    // Waits for the reading the first time; on the window's (the GUI) thread.
    QIcon icon();

private:
    std::future<QList<QImage>> images_;
    std::optional<QIcon> icon_;
};
