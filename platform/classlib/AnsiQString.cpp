// The bridge between the class library's Qt texts and the system's ANSI strings (code page 936).
#include "platform/classlib/AnsiQString.h"

QString AnsiToQString(const AnsiString &text) {
    const std::u16string wide = FromAnsi(text);
    return QString(reinterpret_cast<const QChar *>(wide.data()),
                   static_cast<qsizetype>(wide.size()));
}

AnsiString QStringToAnsi(const QString &text) {
    return ToAnsi(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                      static_cast<std::size_t>(text.size())));
}
