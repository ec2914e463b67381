#pragma once
// The tag a control carries, by which an action shared by several controls
// tells its sender apart: the custom buttons keep their own, other controls
// carry it as the "tag" property. 0 when none.
#include <QObject>
#include <QVariant>

#include "HoverTrackingButton.h"

namespace ostrelle {

inline int controlTag(const QObject* control) {
    if (!control) return 0;
    if (const auto* button = qobject_cast<const controls::HoverTrackingButton*>(control)) return button->tag();
    const QVariant tag = control->property("tag");
    return tag.isValid() ? tag.toInt() : 0;
}

}  // namespace ostrelle
