/*
 * Builds the About window from the tool bundle. It uses CFBundleName for the name, or the fallback
 * when that is empty, and it uses the short version when there is one. The icon, name, version and
 * OK button are stacked top to bottom, and the size is then fixed.
 */
#include "AboutPanel.h"

#include <QFont>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "Bundle.h"

namespace toolkit {

AboutPanel::AboutPanel(const std::filesystem::path& toolBundle, const QString& fallbackName) {
    const platform::Bundle bundle(toolBundle);
    std::string name = bundle.infoString("CFBundleName");
    if (name.empty()) name = fallbackName.toStdString();
    const std::string version = bundle.shortVersion();

    setWindowTitle(QStringLiteral("About %1").arg(QString::fromStdString(name)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 20);
    layout->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/toolkit/shell-about.png")).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    name_ = new QLabel(QString::fromStdString(name), this);
    QFont big = name_->font();
    // The name is bold and drawn at 1.6 times the default point size.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name_->setFont(big);
    name_->setAlignment(Qt::AlignCenter);
    layout->addWidget(name_);
    version_ = new QLabel(version.empty() ? QString() : QStringLiteral("Version %1").arg(QString::fromStdString(version)), this);
    version_->setAlignment(Qt::AlignCenter);
    // When there is no version, the label is hidden rather than removed, so version() returns an
    // empty string and the layout leaves no gap.
    version_->setVisible(!version.empty());
    layout->addWidget(version_);
    auto* close = new QPushButton(QStringLiteral("OK"), this);
    close->setDefault(true);
    // OK only hides the panel, so it can be shown again without being rebuilt.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    layout->addWidget(close, 0, Qt::AlignCenter);
    // The size is fixed at the natural size, but never narrower than 300.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

}  // namespace toolkit
