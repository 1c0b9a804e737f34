// A plain window of another process for the overlay's end-to-end tests:
//   overlay_x11_helper X Y W H #RRGGBB [grab-keyboard]
// shows a window of that colour at that place and prints its X window id;
// with grab-keyboard it also holds the keyboard, as a greedy program would.
#include <QApplication>
#include <QByteArray>
#include <QTimer>
#include <QWindow>
#include <QPalette>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 6)
        return 2;
    QWidget w;
    w.setWindowTitle(QStringLiteral("overlay-helper"));
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, QColor(QString::fromLatin1(argv[5])));
    w.setPalette(pal);
    w.setAutoFillBackground(true);
    w.setGeometry(atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
    w.show();
    // The X server takes the grab only once the window is viewable: retry.
    QTimer grabber;
    if (argc > 6 && QByteArray(argv[6]) == "grab-keyboard") {
        QObject::connect(&grabber, &QTimer::timeout, &w, [&] {
            if (w.windowHandle() && w.windowHandle()->setKeyboardGrabEnabled(true))
                grabber.stop();
        });
        grabber.start(50);
    }
    std::printf("%llu\n", static_cast<unsigned long long>(w.winId()));
    std::fflush(stdout);
    return app.exec();
}
