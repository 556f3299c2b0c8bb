// Tests: a recorder of the addresses the desktop's services were asked to open.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

/// Takes the given schemes over from the desktop's viewers while it lives and writes down every
/// address asked of them, in order; nothing reaches a real browser or viewer.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit TUrlRecorder(QStringList schemes);
    ~TUrlRecorder() override;
    TUrlRecorder(const TUrlRecorder &) = delete;
    TUrlRecorder &operator=(const TUrlRecorder &) = delete;

    QList<QUrl> Opened;

public Q_SLOTS:
    void Open(const QUrl &url);

private:
    const QStringList FSchemes;
};
