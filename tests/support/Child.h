#pragma once
// Reaching a page's own widget from a test: pages keep their widgets to
// themselves and name each one (QObject::objectName); a test asks for it by
// that name. A missing or differently typed widget fails the test at once.
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace testenv {

template <typename T>
T* child(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        ADD_FAILURE() << "no widget named \"" << name << "\" of the asked type under "
                      << parent.objectName().toStdString();
    return found;
}

template <typename T>
T* child(const QObject* parent, const char* name) {
    return parent ? child<T>(*parent, name) : nullptr;
}

}  // namespace testenv
