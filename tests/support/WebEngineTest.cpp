// Page helpers for web engine tests.
#include "tests/support/WebEngineTest.h"

#include <QTest>

#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <utility>

// Turns the page's asynchronous answers into plain return values by running the event loop while
// waiting. ClickElement builds on ElementCentre, which in turn asks the page through
// EvaluateJavaScript.
QVariant EvaluateJavaScript(QWebEngineView *view, const QString &script) {
    // Shared with the callback, which may still come after the wait has given up and this function
    // has returned.
    auto result = std::make_shared<std::pair<bool, QVariant>>();
    view->page()->runJavaScript(script, [result](const QVariant &value) {
        *result = {true, value};
    });
    if (!QTest::qWaitFor([&] { return result->first; }, 10000))
        qWarning("the page did not answer: %s", qPrintable(script));
    return result->second;
}

QPoint ElementCentre(QWebEngineView *view, const QString &selector) {
    // The selector lands inside single quotes in the script, so it must not contain any itself.
    const QVariantList box =
        EvaluateJavaScript(view, QStringLiteral("(function(){var e=document.querySelector('%1');"
                                                "if(!e)return null;var r=e.getBoundingClientRect();"
                                                "return [r.left+r.width/2, r.top+r.height/2];})()")
                                     .arg(selector))
            .toList();
    return box.size() == 2 ? QPoint(box[0].toInt(), box[1].toInt()) : QPoint(-1, -1);
}

bool ClickElement(QWebEngineView *view, const QString &selector, Qt::MouseButton button) {
    const QPoint at = ElementCentre(view, selector);
    // A negative x means no element, or one centred left of the view. The focus proxy may appear
    // late, hence the wait.
    if (at.x() < 0 || !QTest::qWaitFor([view] { return view->focusProxy() != nullptr; }, 5000))
        return false;
    QTest::mouseClick(view->focusProxy(), button, {}, at);
    return true;
}

QWebEngineView *FindWebView(QWidget *widget) {
    return widget ? widget->findChild<QWebEngineView *>() : nullptr;
}
