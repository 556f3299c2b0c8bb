// The bridge between the class library's Qt texts and the system's ANSI strings (code page 936).
#pragma once

#include "platform/text/AnsiString.h"

#include <QString>

/// QString and AnsiString (code page 936) of the class library's texts.
QString AnsiToQString(const AnsiString &text);
AnsiString QStringToAnsi(const QString &text);
