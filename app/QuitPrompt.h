#pragma once
// The two prompts a quit asks while a run goes on, and their titles (by
// which tests script them).
#include <QMetaType>

namespace ostrelle {

enum class QuitPrompt { ScanRunning, CleanRunning };

inline constexpr const char* kWindowClosePromptScanRunningTitle = "Scan Running";
inline constexpr const char* kWindowClosePromptCleanRunningTitle = "Clean Running";
inline constexpr const char* kExitScanRunningTitle = "Yes, Skip Scan & Exit";
inline constexpr const char* kExitCleanRunningTitle = "Yes, Skip Clean & Exit";

}  // namespace ostrelle

Q_DECLARE_METATYPE(ostrelle::QuitPrompt)
