// The standard controls on their Qt widgets.
#include "platform/classlib/StdCtrls.h"

#include "platform/classlib/FormModel.h"
#include "platform/classlib/FormReader.h"
#include "platform/classlib/Forms.h"
#include "platform/classlib/KeyState.h"
#include "platform/classlib/Properties.h"

#include <QFocusEvent>
#include <QFocusFrame>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QValidator>
#include <cmath>

namespace {

// The text height of a font as the layouts count it: the pixel height of its characters.
int TextHeightOf(const QWidget &widget) {
    const QFont font = widget.font();
    return font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
}

// Drops the half of a surrogate pair that the length limit (or anything else) left alone in the
// text: a cut-off character is never shown or read.
class TWholeCharacters : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override {
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            const QChar c = input[i];
            const bool paired =
                c.isHighSurrogate()
                    ? i + 1 < input.size() && input[i + 1].isLowSurrogate()
                    : !c.isLowSurrogate() || (i > 0 && input[i - 1].isHighSurrogate());
            if (paired) continue;
            input.remove(i, 1);
            if (pos > i) --pos;
        }
        return Acceptable;
    }
};

// The lowest that any glyph of `line` reaches, from the baseline (down is positive), never less
// than the baseline itself: the union of the glyphs' own boxes, read from the font's per-glyph
// metrics without laying the line out again.
qreal LowestGlyphBottom(const QFontMetricsF &metrics, const QString &line) {
    qreal bottom = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            // Outside the basic plane the metrics take no single character: lay out the pair.
            bottom = std::max(bottom, metrics.tightBoundingRect(line.mid(i, 2)).bottom());
            ++i;
        } else {
            bottom = std::max(bottom, metrics.boundingRect(line[i]).bottom());
        }
    }
    return bottom;
}

// The focus rectangle around a link, outside its text, in the window's highlight colour. A focus
// frame of the toolkit: it follows the label, lets the mouse
// through and is no accessible object of its own.
class TLinkFocusFrame : public QFocusFrame {
public:
    using QFocusFrame::QFocusFrame;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // The window's (the skin's, when skinned): the label's palette holds its text colours.
        const QColor line = window()->palette().color(QPalette::Active, QPalette::Highlight);
        const QRect r = rect();
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), line);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), line);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), line);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), line);
    }
};

// The lines of `text` broken at `width` as the label draws them.
QStringList WrappedLines(const QString &text, const QFont &font, int width) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (lines.isEmpty()) lines << QString();
    return lines;
}

} // namespace

// TLabel

TLabel::TLabel(TComponent *owner) : TControlWidget(owner) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setFocusPolicy(Qt::NoFocus);
    ControlCreated();
}

TLabel::~TLabel() {
    delete FFocusFrame;
}

void TLabel::Loaded() {
    TControl::Loaded();
    setFocusPolicy(IsLink() ? Qt::TabFocus : Qt::NoFocus);
}

void TLabel::keyPressEvent(QKeyEvent *event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    TForm *form = ParentForm();
    if (IsLink() && modifiers == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        RaiseSafely([this] { Click(); });
    } else if (form && (key == Qt::Key_Backtab ||
                        (key == Qt::Key_Tab && (modifiers & ~Qt::ShiftModifier) == 0))) {
        form->SelectNextTabStop(this, key == Qt::Key_Tab && modifiers == Qt::NoModifier);
    } else {
        QLabel::keyPressEvent(event);
    }
}

void TLabel::focusInEvent(QFocusEvent *event) {
    TControlWidget::focusInEvent(event);
    if (!FFocusFrame) FFocusFrame = new TLinkFocusFrame(parentWidget());
    FFocusFrame->setWidget(this);
}

void TLabel::focusOutEvent(QFocusEvent *event) {
    QLabel::focusOutEvent(event);
    if (FFocusFrame) FFocusFrame->setWidget(nullptr);
}

void TLabel::SetCaptionText(const QString &caption) {
    setText(caption);
    AdjustSize();
}

void TLabel::SetAutoSize(bool autoSize) {
    FAutoSize = autoSize;
    AdjustSize();
}

void TLabel::SetWordWrap(bool wordWrap) {
    FWordWrap = wordWrap;
    AdjustSize();
    update();
}

QSize TLabel::TextExtent() const {
    const QFontMetrics metrics(font());
    const int lineHeight = TextHeightOf(*this);
    int width = 0, lines = 0;
    for (const QString &line : text().split(QLatin1Char('\n'))) {
        if (FWordWrap) {
            width = Width(); // a wrapping label keeps its width and grows downwards
            lines += static_cast<int>(WrappedLines(line, font(), std::max(Width(), 1)).size());
        } else {
            width = std::max(width, metrics.horizontalAdvance(line));
            ++lines;
        }
    }
    return {width, lineHeight * std::max(lines, 1)};
}

void TLabel::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    AdjustSize();
}

void TLabel::AdjustSize() {
    if (!FAutoSize || IsLoading()) return;
    const QSize extent = TextExtent();
    // Left and top stay; the label grows or shrinks to the right and downwards.
    SetGeometryRaw(Left(), Top(), extent.width(), extent.height());
}

void TLabel::paintEvent(QPaintEvent *) {
    // Only the text, over whatever the parent drew.
    QPainter painter(this);
    QFont face = font();
    const bool underline = face.underline();
    face.setUnderline(false); // drawn below, inside the label's box
    painter.setFont(face);
    const QColor ink =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    painter.setPen(ink);
    const QFontMetrics metrics(face);
    // The character box fills the label's text height; the baseline sits its descent above the
    // bottom, as the Song face puts it.
    const int textHeight = TextHeightOf(*this);
    const int descent = metrics.descent() * textHeight / std::max(1, metrics.height());
    // A bold face is emboldened by about one device pixel whatever the scale, and at some sizes
    // (15 pixels, a scale of 1.25) not at all; scaled up, the text is drawn again a device pixel
    // further right for each pixel or part of one more, so bold stays bold.
    const qreal ratio = devicePixelRatioF();
    const int passes = face.bold() && ratio > 1 ? static_cast<int>(std::ceil(ratio - 0.01)) : 1;
    // The glyphs come from the face at the screen's pixel size, whose bitmap strikes need not
    // reach as low as the logical size's, scaled: their lowest point is read from that size.
    QFont deviceFace = face;
    if (face.pixelSize() > 0)
        deviceFace.setPixelSize(
            std::max(1, static_cast<int>(std::lround(face.pixelSize() * ratio))));
    const QFontMetricsF deviceMetrics(deviceFace);
    QStringList lines;
    for (const QString &line : text().split(QLatin1Char('\n')))
        lines += FWordWrap ? WrappedLines(line, face, width()) : QStringList{line};
    int top = 0;
    for (const QString &line : lines) {
        // Glyphs that reach lower than the descent (an underscore, scaled up) are lifted so
        // that the box does not cut them off.
        const qreal overflow = LowestGlyphBottom(deviceMetrics, line) / ratio - descent;
        const qreal baseline = top + textHeight - descent - std::max<qreal>(0, overflow);
        for (int pass = 0; pass < passes; ++pass) {
            // Moved by the painter's transform: a text position is kept in 1/64 pixels, in
            // which 1/1.25 falls short of the device pixel and the pass would land on the first.
            painter.translate(pass > 0 ? 1 / ratio : 0, 0);
            painter.drawText(QPointF(0, baseline), line);
        }
        painter.resetTransform();
        if (underline) {
            // One pixel of the label's scale, below the baseline but never below the box.
            const qreal y = std::min<qreal>(top + textHeight - descent + 1, top + textHeight - 1);
            painter.fillRect(QRectF(0, y, metrics.horizontalAdvance(line), 1), ink);
        }
        top += textHeight;
    }
}

void TLabel::mousePressEvent(QMouseEvent *event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) FPressed = true;
}

void TLabel::mouseReleaseEvent(QMouseEvent *event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !FPressed) return;
    FPressed = false;
    if (rect().contains(event->position().toPoint())) RaiseSafely([this] { Click(); });
}

void TLabel::mouseDoubleClickEvent(QMouseEvent *event) {
    QLabel::mouseDoubleClickEvent(event);
    RaiseSafely([this] { OnDblClick(this); });
}

const TComponentProperties &TLabel::Properties() const {
    using P = TPublish<TLabel>;
    static const TComponentProperties table(&TControl::Properties(),
                                            {P::Of("Caption", &TLabel::SetCaptionText),
                                             P::Of("AutoSize", &TLabel::SetAutoSize),
                                             P::Of("WordWrap", &TLabel::SetWordWrap),
                                             // Always transparent: the label draws only its text.
                                             P::Ignored<bool>("Transparent")});
    return table;
}

// TEdit

TEdit::TEdit(TComponent *owner) : TControlWidget(owner) {
    setFrame(true);
    setFocusPolicy(Qt::StrongFocus);
    SetTabStop(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // An edit control takes no drops from other programs (none is registered as an OLE drop
    // target); its text comes from the keyboard and the clipboard.
    setAcceptDrops(false);
    setValidator(new TWholeCharacters(this));
    connect(this, &QLineEdit::textChanged, this,
            [this] { RaiseSafely([this] { OnChange(this); }); });
    ControlCreated();
}

TEdit::~TEdit() = default;

void TEdit::SetCaptionText(const QString &text) {
    setText(text);
}

void TEdit::SetMaxLength(int length) {
    // 0 means no limit other than the field's own.
    setMaxLength(length > 0 ? length : 32767);
}

void TEdit::SetAutoSize(bool autoSize) {
    FAutoSize = autoSize;
    AdjustSize();
}

void TEdit::SetBounds(int left, int top, int width, int height) {
    TWinControl::SetBounds(left, top, width, height);
    AdjustSize();
}

void TEdit::AdjustSize() {
    if (!FAutoSize || IsLoading()) return;
    // The text height and four border pixels above and below, as a sunken single border takes.
    SetGeometryRaw(Left(), Top(), Width(), TextHeightOf(*this) + 8);
}

void TEdit::WndProc(TMessage &message) {
    if (message.Msg == WM_GETDLGCODE) {
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
        return;
    }
    TWinControl::WndProc(message);
}

void TEdit::DoEnter(int qtFocusReason) {
    if (FAutoSelect && qtFocusReason != Qt::MouseFocusReason) selectAll();
    TWinControl::DoEnter(qtFocusReason);
}

const TComponentProperties &TEdit::Properties() const {
    using P = TPublish<TEdit>;
    static const TComponentProperties table(
        &TWinControl::Properties(),
        {P::Of("Text", &TEdit::SetCaptionText), P::Of("MaxLength", &TEdit::SetMaxLength),
         P::Of("AutoSelect", &TEdit::SetAutoSelect), P::Of("AutoSize", &TEdit::SetAutoSize),
         P::Of("ReadOnly", &TEdit::setReadOnly), P::Of("ImeName", &TEdit::SetImeName),
         P::Of("OnChange", &TEdit::OnChange)});
    return table;
}

// TButton

TButton::TButton(TComponent *owner) : TControlWidget(owner) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    SetTabStop(true);
    connect(this, &QPushButton::clicked, this, [this] { RaiseSafely([this] { Click(); }); });
    ControlCreated();
}

TButton::~TButton() = default;

void TButton::SetCaptionText(const QString &caption) {
    setText(caption);
}

void TButton::SetDefault(bool value) {
    FDefault = value;
    setDefault(value);
}

bool TButton::Active() const {
    if (Focused()) return true;
    if (!FDefault) return false;
    // Another button with the focus takes Enter itself.
    const TForm *form = ParentForm();
    const TWinControl *active = form ? form->ActiveControl() : nullptr;
    return !(active && active != this && dynamic_cast<const TButton *>(active) &&
             active->Focused());
}

void TButton::Click() {
    if (FModalResult != 0)
        if (TForm *form = ParentForm()) form->SetModalResult(FModalResult);
    TControl::Click();
}

void TButton::WndProc(TMessage &message) {
    switch (message.Msg) {
    case WM_GETDLGCODE:
        message.Result = DLGC_BUTTON | (Active() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return;
    case CM_DIALOGKEY: {
        const int vk = static_cast<int>(message.WParam);
        const bool noShift = GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 &&
                             !KeyDataAltDown(message.LParam);
        if (((vk == VK_RETURN && Active()) || (vk == VK_ESCAPE && FCancel)) && noShift &&
            CanFocus()) {
            Click();
            message.Result = 1;
            return;
        }
        break;
    }
    default:
        break;
    }
    TWinControl::WndProc(message);
}

const TComponentProperties &TButton::Properties() const {
    using P = TPublish<TButton>;
    static const TComponentProperties table(
        &TWinControl::Properties(),
        {P::Of("Caption", &TButton::SetCaptionText), P::Of("Default", &TButton::SetDefault),
         P::Of("Cancel", &TButton::SetCancel), P::Of("ModalResult", &TButton::SetModalResult)});
    return table;
}

// TGroupBox

TGroupBox::TGroupBox(TComponent *owner) : TControlWidget(owner) {
    setFocusPolicy(Qt::NoFocus);
    ControlCreated();
}

TGroupBox::~TGroupBox() {
    DestroyComponents();
}

void TGroupBox::SetCaptionText(const QString &caption) {
    setTitle(caption);
}

const TComponentProperties &TGroupBox::Properties() const {
    using P = TPublish<TGroupBox>;
    static const TComponentProperties table(&TWinControl::Properties(),
                                            {P::Of("Caption", &TGroupBox::SetCaptionText)});
    return table;
}

void TEdit::Loaded() {
    TWinControl::Loaded();
    // Named after the label just left of it on the same line (its prompt), so that a screen
    // reader announces the prompt; a name of its own wins.
    if (!accessibleName().isEmpty() || !Parent()) return;
    const TLabel *prompt = nullptr;
    for (TControl *other : Parent()->Controls()) {
        auto *label = dynamic_cast<TLabel *>(other);
        if (!label || label->Left() + label->Width() > Left()) continue;
        const bool sameLine =
            label->Top() < Top() + Height() && Top() < label->Top() + label->Height();
        if (sameLine && (!prompt || label->Left() > prompt->Left())) prompt = label;
    }
    if (prompt) setAccessibleName(prompt->text());
}
