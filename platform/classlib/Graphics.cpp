// Colours, fonts and the substitution of the Windows face names.
#include "platform/classlib/Graphics.h"

#include "platform/classlib/FormModel.h"
#include "platform/classlib/Properties.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <cmath>
#include <utility>

namespace {

// Translates the colour and font values stored in forms into TColor and TFont, and those into Qt's
// QColor and QFont. Names are looked up in the constant tables here, system colours in the
// application's current palette. A TFont collects changes through its setters, which report real
// changes through OnChange, and ToQFont builds a fresh QFont on request. Before that it registers
// substitutes for the Windows Song faces, which needs a running QGuiApplication.
struct TColorNameEntry {
    std::string_view Name;
    TColor Color;
};

// Searched from the front in both directions, so if two names shared a value, ColorName would
// return the earlier one.
constexpr std::array ColorNames{
    TColorNameEntry{"clBlack", clBlack},
    TColorNameEntry{"clMaroon", clMaroon},
    TColorNameEntry{"clGreen", clGreen},
    TColorNameEntry{"clOlive", clOlive},
    TColorNameEntry{"clNavy", clNavy},
    TColorNameEntry{"clPurple", clPurple},
    TColorNameEntry{"clTeal", clTeal},
    TColorNameEntry{"clGray", clGray},
    TColorNameEntry{"clSilver", clSilver},
    TColorNameEntry{"clRed", clRed},
    TColorNameEntry{"clLime", clLime},
    TColorNameEntry{"clYellow", clYellow},
    TColorNameEntry{"clBlue", clBlue},
    TColorNameEntry{"clFuchsia", clFuchsia},
    TColorNameEntry{"clAqua", clAqua},
    TColorNameEntry{"clWhite", clWhite},
    TColorNameEntry{"clNone", clNone},
    TColorNameEntry{"clDefault", clDefault},
    TColorNameEntry{"clScrollBar", clScrollBar},
    TColorNameEntry{"clBackground", clBackground},
    TColorNameEntry{"clWindow", clWindow},
    TColorNameEntry{"clWindowText", clWindowText},
    TColorNameEntry{"clHighlight", clHighlight},
    TColorNameEntry{"clHighlightText", clHighlightText},
    TColorNameEntry{"clBtnFace", clBtnFace},
    TColorNameEntry{"clBtnShadow", clBtnShadow},
    TColorNameEntry{"clGrayText", clGrayText},
    TColorNameEntry{"clBtnText", clBtnText},
    TColorNameEntry{"clBtnHighlight", clBtnHighlight},
    TColorNameEntry{"clInfoText", clInfoText},
    TColorNameEntry{"clInfoBk", clInfoBk},
};

constexpr TIdentName<TFontStyle> FontStyleNames[] = {{"fsBold", fsBold},
                                                     {"fsItalic", fsItalic},
                                                     {"fsUnderline", fsUnderline},
                                                     {"fsStrikeOut", fsStrikeOut}};

constexpr TIdentName<int> CharsetNames[] = {{"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                            {"ANSI_CHARSET", ANSI_CHARSET},
                                            {"GB2312_CHARSET", GB2312_CHARSET},
                                            {"SYMBOL_CHARSET", SYMBOL_CHARSET}};

// Stored, but every face here has one pitch.
constexpr TIdentName<int> PitchNames[] = {{"fpDefault", 0}, {"fpFixed", 1}, {"fpVariable", 2}};

} // namespace

// An integer is taken as the colour value itself, without a check against the table. A name must
// match an entry exactly, including case.
TColor ColorFromForm(const TFormValue &value) {
    if (value.Kind() == TFormValueKind::Integer) return static_cast<TColor>(value.AsInt64());
    const std::string &name = value.AsIdent();
    for (const auto &entry : ColorNames)
        if (entry.Name == name) return entry.Color;
    FailFormValue(value, "unknown colour '" + name + "'");
}

// Returns an empty view for a colour without a name. The views point at string literals, so they
// stay valid after the call.
std::string_view ColorName(TColor color) {
    for (const auto &entry : ColorNames)
        if (entry.Color == color) return entry.Name;
    return {};
}

// The low byte of a system colour is an index, resolved against the palette on each call, so a
// caller that keeps the result does not follow later palette changes. Other colours hold red in
// the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor ToQColor(TColor color) {
    if (color & clSystemColor) {
        const QPalette palette = QGuiApplication::palette();
        switch (color & 0xFF) {
        case 5:
            return palette.color(QPalette::Base);
        case 8:
            return palette.color(QPalette::WindowText);
        case 13:
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        case 15:
            return palette.color(QPalette::Window);
        case 16:
            return palette.color(QPalette::Dark);
        case 17:
            return palette.color(QPalette::Disabled, QPalette::Text);
        case 18:
            return palette.color(QPalette::ButtonText);
        case 20:
            return palette.color(QPalette::Light);
        case 23:
            return palette.color(QPalette::ToolTipText);
        case 24:
            return palette.color(QPalette::ToolTipBase);
        default:
            // An index without a case of its own takes the same colour as 15.
            return palette.color(QPalette::Window);
        }
    }
    // A default QColor is invalid, so isValid() tells it from black.
    if (color == clNone || color == clDefault) return QColor();
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TFont::TFont() : FName(QStringLiteral("宋体")), FHeight(-12), FColor(clWindowText) {}

// Stays silent while FUpdating is above zero or when no OnChange is set. Setters call this only
// after a real change, so a handler that sets the same value again does not loop.
void TFont::Changed() {
    if (FUpdating == 0 && OnChange) OnChange();
}

void TFont::SetName(const QString &name) {
    if (name == FName) return;
    FName = name;
    Changed();
}

void TFont::SetHeight(int height) {
    if (height == FHeight) return;
    FHeight = height;
    Changed();
}

// Converts pixels to points with the sign turned round: at 96 pixels per inch a height of -12 is 9
// points. A positive height, which is a cell height, comes out as a negative size.
int TFont::Size() const {
    return -static_cast<int>(std::lround(FHeight * 72.0 / FPixelsPerInch));
}

// The inverse of Size, rounded to whole pixels: at 96 pixels per inch, 10 points are 13.33 pixels
// and give a height of -13. Going through SetHeight keeps the test for no change.
void TFont::SetSize(int points) {
    SetHeight(-static_cast<int>(std::lround(points * FPixelsPerInch / 72.0)));
}

void TFont::SetColor(TColor color) {
    if (color == FColor) return;
    FColor = color;
    Changed();
}

void TFont::SetStyle(TFontStyles style) {
    if (style == FStyle) return;
    FStyle = style;
    Changed();
}

void TFont::SetCharset(int charset) {
    if (charset == FCharset) return;
    FCharset = charset;
    Changed();
}

// Writes the fields directly, so listeners hear of one change instead of one for each field, and
// of none when the fonts are equal. OnChange is not copied: the target keeps its own listener.
void TFont::Assign(const TFont &other) {
    if (*this == other) return;
    ++FUpdating;
    FName = other.FName;
    FHeight = other.FHeight;
    FColor = other.FColor;
    FStyle = other.FStyle;
    FCharset = other.FCharset;
    FPixelsPerInch = other.FPixelsPerInch;
    --FUpdating;
    Changed();
}

// Must compare every field that Assign copies; a field left out here would make Assign return
// early and lose that difference.
bool TFont::operator==(const TFont &other) const {
    return FName == other.FName && FHeight == other.FHeight && FColor == other.FColor &&
           FStyle == other.FStyle && FCharset == other.FCharset &&
           FPixelsPerInch == other.FPixelsPerInch;
}

// Height and Size both end in FHeight, so the one stored later wins.
bool TFont::SetProperty(std::string_view name, const TFormValue &value, TFormReader &reader) {
    using P = TPublish<TFont>;
    static const TPropertyTable<TFont> table(
        nullptr,
        {P::Of("Name", &TFont::SetName), P::Of("Height", &TFont::SetHeight),
         P::Of("Size", &TFont::SetSize),
         P::Of("Color", [](TFont &self, const TFormValue &value,
                           TFormReader &) { self.SetColor(ColorFromForm(value)); }),
         P::Of("Style",
               [](TFont &self, const TFormValue &value, TFormReader &) {
                   self.SetStyle(
                       SetFromForm<TFontStyles, TFontStyle>(value, FontStyleNames, "font style"));
               }),
         P::Of("Charset",
               [](TFont &self, const TFormValue &value, TFormReader &) {
                   // A character set may be stored as a number or as a name; a number is taken
                   // without a look at the table.
                   self.SetCharset(value.Kind() == TFormValueKind::Integer
                                       ? value.AsInt()
                                       : IdentFromForm<int>(value, CharsetNames, "character set"));
               }),
         P::Of("Pitch", [](TFont &, const TFormValue &value, TFormReader &) {
             // The name is looked up but the result is dropped, as TFont keeps no pitch.
             IdentFromForm<int>(value, PitchNames, "pitch");
         })});
    return table.Set(*this, name, value, reader);
}

QFont TFont::ToQFont() const {
    // The substitutes must be in place before QFontInfo below asks which family is really used.
    RegisterFontSubstitutions();
    QFont font(FName);
    // A negative height is the em size in pixels and is used directly. With a height of 0 neither
    // branch runs, and the size Qt chose stays.
    if (FHeight < 0) {
        font.setPixelSize(-FHeight);
    } else if (FHeight > 0) {
        // A cell height: scale the em so that ascent plus descent comes to it.
        QFont probe(font);
        // Measures at 100 pixels to find the ratio of cell to em. If the cell there is 117, a
        // height of 14 gives 14 * 100 / 117, rounded to 12. The lower bounds of 1 prevent a
        // division by zero and a pixel size of 0, which Qt refuses.
        probe.setPixelSize(100);
        const int cell = QFontMetrics(probe).height();
        font.setPixelSize(
            std::max(1, static_cast<int>(std::lround(FHeight * 100.0 / std::max(cell, 1)))));
    }
    font.setBold((FStyle & fsBold) != 0);
    font.setItalic((FStyle & fsItalic) != 0);
    font.setUnderline((FStyle & fsUnderline) != 0);
    font.setStrikeOut((FStyle & fsStrikeOut) != 0);
    // The Song face carries bitmap strikes for the small sizes, drawn crisp only without
    // anti-aliasing, as 宋体 is on the systems the layouts were made for. Scaled up, the screen's
    // pixels are past the strikes, and the outlines need anti-aliasing or thin strokes (an
    // underscore) vanish.
    if (QFontInfo(font).family() == SongFaceFamily()) {
        // The limit counts device pixels: 12 pixels at ratio 1 are drawn without anti-aliasing,
        // while at ratio 1.5 they become 18 and keep it. pixelSize() is -1 when the size is held
        // in points, hence the test for a positive value.
        const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
        if (font.pixelSize() > 0 && font.pixelSize() * ratio <= 16)
            font.setStyleStrategy(QFont::NoAntialias);
        // A bold Song face is the regular one drawn one pixel wider, and each character advances
        // by that pixel more; the stored label widths count it.
        if (font.bold()) font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    }
    return font;
}

// Takes the first installed candidate in order of preference, or the generic serif family when
// none is there. The first call fixes the answer for the life of the process, so fonts installed
// later are not noticed.
QString SongFaceFamily() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char *candidate : {"AR PL UMing CN", "AR PL UMing", "Noto Serif CJK SC"})
            if (installed.contains(QString::fromLatin1(candidate)))
                return QString::fromLatin1(candidate);
        return QStringLiteral("serif");
    }();
    return family;
}

void RegisterFontSubstitutions() {
    static bool done = false;
    // Without a QGuiApplication this returns before done is set, so a later call can still do the
    // work. Once done, it is not repeated, which keeps the substitution lists from being added to
    // again.
    if (done || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return;
    done = true;
    const QString song = SongFaceFamily();
    for (const QString &face : {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                QStringLiteral("新宋体"), QStringLiteral("NSimSun")})
        QFont::insertSubstitutions(face, {song, QStringLiteral("Noto Serif CJK SC")});
}
