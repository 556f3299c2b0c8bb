// The class library's message window (a TForm-based dialog) and the message box built on it.
#pragma once

#include "platform/classlib/Forms.h"
#include "platform/text/AnsiString.h"

#include <QString>
#include <optional>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

/// A modal message window, centred on the screen: the caption, the text, an icon unless mtCustom,
/// and one "OK" button that is both the default and the cancel button. Returns when it is closed.
TModalResult ShowMessageWindow(const QString &caption, const QString &text, TMsgDlgType type);

/// The message box: the application title as caption, the text (code page 936), one "OK", no
/// icon. Modal; the focus goes back where it was.
void ShowMessage(const AnsiString &text);
/// The caption ShowMessage gives its window: the application's title, which the application
/// object sets; none set, the program's name.
void SetShowMessageCaption(std::optional<QString> caption);
/// Adds a full stop when the text's last character sorts after "." (as the error box does).
QString WithFullStop(const QString &text);

/// The error box of an exception: its text with a full stop, the title as caption, an error icon.
void ShowErrorBox(const QString &caption, const QString &text);

/// The error box when start-up fails: "Application Error", an error icon.
void ShowStartupError(const QString &text);

/// What a question in the message window offers besides its text and 确定.
struct TQuestionOptions {
    bool Cancel = false; ///< a 取消 button beside 确定
    bool Input = false;  ///< a text field under the text, starting with InputText
    QString InputText;
    QString CheckText; ///< a check box under the text, unless empty
};

/// How the user answered a question.
struct TQuestionAnswer {
    TModalResult Result = mrCancel; ///< mrOk for 确定; mrCancel for 取消, Esc or closing it
    QString InputText;
    bool Checked = false;
};

/// The message window as a question: the caption, an icon unless mtCustom, the text, the options'
/// parts and Chinese buttons. It waits until answered but blocks no other window, so that the
/// user can still close the program's main window (which ends the wait as cancelled); the caller
/// keeps its own part from input meanwhile.
TQuestionAnswer AskInMessageWindow(const QString &caption, const QString &text, TMsgDlgType type,
                                   const TQuestionOptions &options);

/// Class names of the message window's parts, for the skin and for tests.
inline constexpr const char *MessageFormName = "MessageForm";
