#pragma once
// The application's icon (the same picture the desktop entry installs), for
// windows and the first-run pages.
#include <QIcon>

QIcon quorvelAppIcon();
