// The floor for the start-up benchmark: what the toolkit and the engine cost with nothing of ours.
// A bare window of the program's client size, a web view where its advertisement panel is, one
// page.
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

#include <unistd.h>

int main(int argc, char *argv[]) {
    if (argc < 2) return 2;
    // The engine will not start as root with its sandbox on; ordinary users keep it.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);

    QWidget window;
    window.setFixedSize(322, 399);
    window.setWindowTitle(QStringLiteral("floor"));
    auto *view = new QWebEngineView(&window);
    view->setGeometry(11, 180 + 11, 300, 197);
    view->load(QUrl(QString::fromLocal8Bit(argv[1])));
    window.show();
    return app.exec();
}
