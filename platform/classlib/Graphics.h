// Colours and fonts as the class library's components store them, and their Qt equivalents.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TFormReader;
class TFormValue;

/// A colour: 0x00BBGGRR, or a system colour (high bit set, low byte the system colour index).
using TColor = std::int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

/// The colour a stored value names: an integer or an identifier such as clBlue. Throws EFormError.
TColor ColorFromForm(const TFormValue &value);
/// The name of a colour constant ("clBlue"), or empty.
std::string_view ColorName(TColor color);
/// The Qt colour; system colours come from the application palette.
QColor ToQColor(TColor color);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SYMBOL_CHARSET = 2;
constexpr int GB2312_CHARSET = 134;

/// A font as components store it. Height < 0 is the character height in pixels without internal
/// leading; Height > 0 the cell height. OnChange runs after every change.
class TFont {
public:
    TFont();

    const QString &Name() const { return FName; }
    void SetName(const QString &name);
    int Height() const { return FHeight; }
    void SetHeight(int height);
    /// Points at the font's pixels per inch (96 unless set).
    int Size() const;
    void SetSize(int points);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles style);
    int Charset() const { return FCharset; }
    void SetCharset(int charset);
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int ppi) { FPixelsPerInch = ppi; }

    /// Copies every setting and raises OnChange once.
    void Assign(const TFont &other);
    bool operator==(const TFont &other) const;

    /// Sets one stored sub-property ("Height", "Name", "Style", "Color", "Charset", "Size",
    /// "Pitch"). Returns false for a name it does not know. Throws EFormError on a wrong value.
    bool SetProperty(std::string_view name, const TFormValue &value, TFormReader &reader);

    /// The Qt font: the face (through the substitutions), the pixel size and the style.
    QFont ToQFont() const;

    std::function<void()> OnChange;

private:
    void Changed();

    QString FName;
    int FHeight;
    TColor FColor;
    TFontStyles FStyle = 0;
    int FCharset = DEFAULT_CHARSET;
    int FPixelsPerInch = 96;
    int FUpdating = 0;
};

/// The face every "宋体" (and "SimSun") font is drawn with on this system.
QString SongFaceFamily();

/// Registers the substitutions for the fonts the class library's forms name. Idempotent; called
/// before any font is made.
void RegisterFontSubstitutions();
