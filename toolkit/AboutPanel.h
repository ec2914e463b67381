#pragma once
// The tool's About panel: its icon, name and version as its bundle's
// Info.plist gives them. Main thread only.
#include <QLabel>
#include <QWidget>

#include <filesystem>

namespace toolkit {

class AboutPanel : public QWidget {
public:
    // toolBundle is the tool's own .app folder; a bundle without an
    // Info.plist shows the fallback name and no version.
    AboutPanel(const std::filesystem::path& toolBundle, const QString& fallbackName);

    QString name() const { return name_->text(); }
    QString version() const { return version_->text(); }

private:
    QLabel* name_ = nullptr;
    QLabel* version_ = nullptr;
};

}  // namespace toolkit
