// Precompiled once and reused by every target: the Qt headers dominate the
// compile time of almost every file in the project.
#pragma once
#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
