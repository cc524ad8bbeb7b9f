#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

// Every control carries its resource number as the dynamic property "controlId": the monitor's
// panel-closing rule looks at identifiers alone, and tests find controls by it.
inline constexpr const char* kControlIdProperty = "controlId";

void setControlId(QWidget* control, int id);
// The control's resource number, 0 when it has none.
int controlId(const QWidget* control);
// The first descendant of `root` (or root itself) carrying `id`, nullptr when none.
QWidget* findControl(QWidget* root, int id);

template <typename T> T* findControlAs(QWidget* root, int id)
{
    return dynamic_cast<T*>(findControl(root, id));
}

// The controls of a form by number, found in one walk of the form: a window that looks up many of
// its controls (its bindings, its colours) does not walk the whole form again for each. Controls
// added after the walk are not in it.
class ControlIndex {
public:
    explicit ControlIndex(QWidget* root = nullptr);

    // As findControl over the root the index was made from.
    QWidget* find(int id) const;
    template <typename T> T* findAs(int id) const { return dynamic_cast<T*>(find(id)); }

private:
    QHash<int, QPointer<QWidget>> byId_;
};
