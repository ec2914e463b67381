# Precompiled headers: most units parse the same standard, Qt and GoogleTest headers, which
# costs more than compiling our own code. Each library with many units precompiles the set it
# uses; the test programs (one unit each) share one precompiled set built once.

set(OSTRELLE_PCH_STD
  <algorithm> <atomic> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex>
  <optional> <set> <string> <thread> <unordered_map> <utility> <vector>)
set(OSTRELLE_PCH_CORE ${OSTRELLE_PCH_STD}
  <QByteArray> <QDateTime> <QList> <QObject> <QString> <QStringList>)
set(OSTRELLE_PCH_WIDGETS ${OSTRELLE_PCH_CORE}
  <QApplication> <QColor> <QFont> <QImage> <QLabel> <QMouseEvent> <QPainter> <QPainterPath>
  <QPixmap> <QPushButton> <QWidget>)
set(OSTRELLE_PCH_TESTS ${OSTRELLE_PCH_WIDGETS} <gtest/gtest.h> <gmock/gmock.h>)

# ostrelle_precompile(<target> CORE|WIDGETS)
function(ostrelle_precompile target kind)
  target_precompile_headers(${target} PRIVATE ${OSTRELLE_PCH_${kind}})
endfunction()
