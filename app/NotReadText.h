#pragma once
// How the result screens name the categories a store of which could not be
// read: "Internet Issues", "Junk Files and Internet Issues", "A, B and C";
// and the categories no count read whole.
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "ScanItem.h"

namespace ostrelle {

// How a reason tells that a store could not be read ("could not be read: WHY").
inline constexpr const char* kCouldNotBeRead = "could not be read: ";

inline QString namesInProse(QStringList names) {
    if (names.size() < 2) return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

inline QString namesInProse(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names) list << QString::fromStdString(name);
    return namesInProse(list);
}

inline QString notReadCategories(const std::vector<engine::NotRead>& unread) {
    QStringList names;
    for (const engine::NotRead& category : unread) names << QString::fromStdString(category.category);
    return namesInProse(names);
}

// The roots of the tree whose count a stop cut short or never made, and
// that no clean has counted since (empty: none), named as above.
inline QString notScannedCategories(const platform::PlistArray& tree) {
    QStringList names;
    for (const platform::PlistValue& root : tree)
        if (const platform::PlistValue* cut = root.find(engine::scanitem::kCountCutShort);
            cut && !cut->isNull() && cut->toBool())
            names << QString::fromStdString(engine::itemDescription(root).value_or(""));
    return namesInProse(names);
}

// What the lines telling a run's end add when a store was not read, or a
// category not scanned: "Not All Read: Internet Issues", "Not Scanned:
// Trash Files", both, or nothing.
inline QString notReadLine(const platform::PlistArray& tree) {
    QStringList parts;
    if (const auto unread = engine::categoriesNotRead(tree); !unread.empty())
        parts << QStringLiteral("Not All Read: %1").arg(notReadCategories(unread));
    if (const QString skipped = notScannedCategories(tree); !skipped.isEmpty())
        parts << QStringLiteral("Not Scanned: %1").arg(skipped);
    return parts.join(QStringLiteral(", "));
}

}  // namespace ostrelle
