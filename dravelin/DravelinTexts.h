#pragma once
// Dravelin's visible texts: looked up with the English text as key, a few long
// ones under short keys. This build carries the English table only, so a key
// is its own text except for the long ones. Texts that carry state (button
// titles) are compared as fixed English texts and never go through here.
#include <QString>

#include <initializer_list>

namespace dravelin {

inline QString localized(const char* key) {
    const QString k = QString::fromUtf8(key);
    if (k == QLatin1String("conf2msg"))
        return QStringLiteral(
            "Every byte of the selected drive will be overwritten. The data on it cannot be recovered afterwards. "
            "Do you really want to erase it?");
    if (k == QLatin1String("conf2msgVolume"))
        return QStringLiteral(
            "Every byte of the selected volume will be overwritten. The data on it cannot be recovered afterwards. "
            "Do you really want to erase it?");
    return k;
}

// The localized format with each "%@" replaced by the next argument.
inline QString formatted(const char* key, std::initializer_list<QString> args) {
    QString text = localized(key);
    int from = 0;
    for (const QString& a : args) {
        const int at = text.indexOf(QLatin1String("%@"), from);
        if (at < 0) break;
        text.replace(at, 2, a);
        from = at + static_cast<int>(a.size());
    }
    return text;
}

}  // namespace dravelin
