// Helpers for tests of pages in a web engine view: scripts answered synchronously, elements found
// and clicked where the page lays them out.
#pragma once

#include <QPoint>
#include <QString>
#include <QVariant>

class QWebEngineView;
class QWidget;

/// Runs a script in the view's page and waits (up to 10 s) for its value; invalid on no answer.
QVariant EvaluateJavaScript(QWebEngineView *view, const QString &script);
/// The centre of the first element matching a CSS selector, in view coordinates; (-1, -1) if none.
QPoint ElementCentre(QWebEngineView *view, const QString &selector);
/// Clicks there with the given mouse button, through the widget that takes the view's input.
bool ClickElement(QWebEngineView *view, const QString &selector, Qt::MouseButton button);
/// The web engine view inside a widget (a browser control), or null.
QWebEngineView *FindWebView(QWidget *widget);
