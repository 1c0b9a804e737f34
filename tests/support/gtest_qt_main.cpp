// GoogleTest entry that owns a QApplication, so widget, painting and
// event-loop tests can run. The platform comes from QT_QPA_PLATFORM, which
// CTest sets per test (offscreen, or xcb for tests that need a real X server).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvel-tests"));
    return RUN_ALL_TESTS();
}
