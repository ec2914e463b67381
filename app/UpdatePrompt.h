#pragma once
// The update check's two in-window prompts: the offer of a newer version, and
// the one that says there is none (or why none could be had).
#include <QMetaType>

namespace ostrelle {

enum class UpdatePrompt { Update, NoUpdate };

// The no-update prompt's text until a check sets another.
inline constexpr const char* kNoUpdatePromptInitialText =
    "The update server could not be reached or gave no usable answer. Please try again later.";

}  // namespace ostrelle

Q_DECLARE_METATYPE(ostrelle::UpdatePrompt)
