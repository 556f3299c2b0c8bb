// The small non-modal window that tells the user a newer version is out.
#pragma once

#include <QDialog>
#include <QUrl>

class QPushButton;

/// Shows the new version and its download address, and opens the address in the user's default
/// browser only when asked to. Deletes itself when closed.
class TUpdateNotice : public QDialog {
    Q_OBJECT
public:
    /// `url` must have passed IsWebAddress.
    TUpdateNotice(QWidget *owner, const QString &version, const QUrl &url);

    QUrl Url() const { return FUrl; }
    QPushButton *DownloadButton() const { return FDownload; }
    QPushButton *LaterButton() const { return FLater; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void DownloadClick();

    QUrl FUrl;
    QPushButton *FDownload;
    QPushButton *FLater;
    bool FPlaced = false;
};
