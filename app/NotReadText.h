#pragma once
// How the result screens name the categories a store of which could not be
// read: "Internet Issues", "Junk Files and Internet Issues", "A, B and C".
#include <QString>
#include <QStringList>

#include <vector>

#include "ScanItem.h"

namespace ostrelle {

inline QString notReadCategories(const std::vector<engine::NotRead>& unread) {
    QStringList names;
    for (const engine::NotRead& category : unread) names << QString::fromStdString(category.category);
    if (names.size() < 2) return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace ostrelle
