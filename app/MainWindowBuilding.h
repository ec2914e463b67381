#pragma once
// Small makers shared by the files that build the main window's pages.
// Internal to MainWindow.cpp and pages/*.cpp.
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QTableView>

#include "TitledButton.h"

namespace ostrelle::windowbuilding {

// A label at `frame` in `parent`, with its text and alignment.
inline QLabel* makeText(QWidget* parent, const QRect& frame, const QString& text = {},
                        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(frame);
    label->setAlignment(alignment);
    return label;
}

// An empty label, filled in later.
inline QLabel* makeLabel(QWidget* parent, const QRect& frame,
                         Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    return makeText(parent, frame, QString(), alignment);
}

inline TitledButton* makeButton(QWidget* parent, const QRect& frame, const QColor& fill) {
    auto* button = new TitledButton(parent);
    button->setGeometry(frame);
    button->setFillColor(fill);
    return button;
}

inline QTableView* makeListView(QWidget* parent, const QRect& frame) {
    auto* table = new QTableView(parent);
    table->setGeometry(frame);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The mail panel's order pop-ups: the default order, by size, by name.
inline QComboBox* makeOrderPopUp(QWidget* parent) {
    auto* popUp = new QComboBox(parent);
    popUp->addItems({QStringLiteral("Default Order"), QStringLiteral("By Size"), QStringLiteral("By Name")});
    popUp->setFrame(false);
    return popUp;
}

inline QComboBox* makeSortPopUp(QWidget* parent) {
    auto* popUp = new QComboBox(parent);
    popUp->addItems({QStringLiteral("Default Sort"), QStringLiteral("Sort by Name"), QStringLiteral("Sort by Size")});
    popUp->setFrame(false);
    return popUp;
}

inline QCheckBox* makeSelectAll(QWidget* parent) {
    auto* box = new QCheckBox(QStringLiteral("Select All"), parent);
    box->setTristate(true);
    return box;
}

inline const QColor kSideBarColor(42, 47, 54);
inline const QColor kButtonBlue(38, 124, 187);
inline const QColor kButtonGreen(107, 185, 69);

}  // namespace ostrelle::windowbuilding
