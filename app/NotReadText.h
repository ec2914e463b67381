#pragma once
// How the result screens name the categories a store of which could not be
// read: "Internet Issues", "Junk Files and Internet Issues", "A, B and C";
// and the categories no count read whole, in part or at all.
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "ScanItem.h"
#include "TreeReading.h"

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

// How the result screens mark a category whose count a stop cut short after
// it had counted something (the scan page's row shows that count in orange).
inline constexpr const char* kPartlyCounted = "Partly Counted";

// What the lines telling a run's end add when a store was not read, or a
// category was counted in part or not at all: "Not All Read: Internet
// Issues", "Partly Counted: Trash Files", "Not Scanned: Application Junk and
// Binary Cutter", each that applies, or nothing.
inline QString notReadLine(const platform::PlistArray& tree) {
    QStringList parts;
    if (const auto unread = engine::categoriesNotRead(tree); !unread.empty())
        parts << QStringLiteral("Not All Read: %1").arg(notReadCategories(unread));
    const TreeReading reading(tree);
    if (const QString partly = namesInProse(reading.partlyCounted()); !partly.isEmpty())
        parts << QStringLiteral("%1: %2").arg(QString::fromLatin1(kPartlyCounted), partly);
    if (const QString skipped = namesInProse(reading.notCounted()); !skipped.isEmpty())
        parts << QStringLiteral("Not Scanned: %1").arg(skipped);
    return parts.join(QStringLiteral(", "));
}

}  // namespace ostrelle
