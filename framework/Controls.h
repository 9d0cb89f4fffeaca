// Controls of the tool windows carry their given names as object names, so
// tests and the host's batch mode find them by name.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

namespace mosvik {

template <class T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace mosvik
