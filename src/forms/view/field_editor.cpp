#include "forms/view/field_editor.h"

#include "forms/view/popups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>
#include <QValidator>

#include <algorithm>

namespace telvoran {

namespace {

/// No text field is wider than this; a longer text scrolls.
constexpr int mostCharactersShown = 60;
constexpr int memoLines = 4;
constexpr int focusMarkWidth = 2;

/// How an empty date, or date and time, asks to be typed.
QString placeholderOf(const Mask& mask)
{
    constexpr int longDateWidth = 10;
    return mask.width() == longDateWidth ? QString("dd/mm/aaaa") : QString("dd/mm/aa hh:mm").left(mask.width());
}

/// What every editor does with its value; `Widget` is the Qt widget that it is.
template <typename Widget>
class Editor : public Widget, public FieldEditor {
public:
    Editor(Mask mask, QWidget* parent) : Widget(parent), m_mask(std::move(mask)), m_value(m_mask.blank()) {}

    QWidget* widget() override { return this; }
    [[nodiscard]] Value value() const override { return m_value; }

    void setValue(const Value& value) override
    {
        if (sameValue(value, m_value))
            return;
        m_value = value;
        display();
    }

    void setEditable(bool editable) override { this->setEnabled(editable); }
    void enter() override { this->setFocus(); }

protected:
    virtual void display() = 0;

    [[nodiscard]] const Mask& mask() const { return m_mask; }

    void edited(const Value& value)
    {
        m_value = value;
        if (onEdited)
            onEdited();
    }

private:
    Mask m_mask;
    Value m_value;
};

/// Unlike a disabled widget, a read-only one keeps its text legible.
template <typename TextWidget>
void makeEditable(TextWidget& widget, bool editable)
{
    if (widget.isReadOnly() != editable)
        return;
    widget.setReadOnly(!editable);
    widget.setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    QPalette palette;
    if (!editable)
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    widget.setPalette(palette);
}

/// A list, a check box or a multi-line box with the focus is framed in the colour of a selection: the
/// style's own mark is too faint to be told at a glance, or there is none.
void paintFocusMark(QWidget& widget, QPainter& painter, const QRect& around)
{
    if (!widget.hasFocus())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(widget.palette().color(QPalette::Active, QPalette::Highlight), focusMarkWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = focusMarkWidth / 2.0;
    painter.drawRoundedRect(QRectF(around).adjusted(inset, inset, -inset, -inset), 3, 3);
}

class MaskValidator : public QValidator {
public:
    /// `shown` is what the field showed before the edit being judged.
    MaskValidator(Mask mask, const QString& shown, QObject* parent)
        : QValidator(parent), m_mask(std::move(mask)), m_shown(shown)
    {}

    State validate(QString& input, int& cursor) const override
    {
        const auto accepted = m_mask.typed(input, m_shown);
        m_refusal = accepted ? QString() : m_mask.whyRefused(input, m_shown);
        if (!accepted)
            return Invalid;
        cursor = std::max(0, cursor + static_cast<int>(accepted->size() - input.size()));
        input = *accepted;
        return Acceptable;
    }

    /// Why the last edit was refused, where the operator needs telling.
    [[nodiscard]] const QString& refusal() const { return m_refusal; }

private:
    Mask m_mask;
    const QString& m_shown;
    mutable QString m_refusal;
};

/// Tells the operator, beside the field, why what was typed or pasted was not taken.
void sayWhyRefused(QWidget& field, const QString& why)
{
    if (!why.isEmpty())
        QToolTip::showText(field.mapToGlobal(QPoint(0, field.height())), why, &field);
}

class LineEditor final : public Editor<QLineEdit> {
public:
    LineEditor(const Mask& mask, const Clock& clock, QWidget* parent)
        : Editor(mask, parent), m_clock(clock), m_validator(new MaskValidator(mask, m_shown, this))
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        if (isNumber())
            setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        else if (isDate())
            setPlaceholderText(placeholderOf(mask));
        connect(this, &QLineEdit::inputRejected, this, [this] { sayWhyRefused(*this, m_validator->refusal()); });
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            const auto typed = this->mask().parse(text, std::exchange(m_shown, text));
            m_valid = typed.has_value();
            if (typed)
                edited(*typed);
            else if (onEdited)
                onEdited();
        });
        display();
    }

    [[nodiscard]] bool isValid() const override { return m_valid; }

    void setEditable(bool editable) override
    {
        makeEditable(*this, editable);
        // A field that cannot be typed in asks for nothing.
        if (isDate())
            setPlaceholderText(editable ? placeholderOf(mask()) : QString());
    }

    void endTyping() override
    {
        if (text() != mask().format(value()))
            display();
    }

    void enter() override
    {
        setFocus();
        selectAll();
    }

    void leave() override
    {
        if (hasSelectedText())
            setCursorPosition(0);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        return {contentWidth(mask(), fontMetrics()) + fontMetrics().height(), QLineEdit::sizeHint().height()};
    }

    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

private:
    [[nodiscard]] bool isNumber() const { return mask().kind() == Mask::Kind::Number; }
    [[nodiscard]] bool isDate() const { return !isNumber() && mask().kind() != Mask::Kind::Text; }

    void display() override
    {
        // The validator is for keystrokes: it would take the separators out of a shown number.
        setValidator(nullptr);
        const bool focused = window()->focusWidget() == this;
        setText(focused ? mask().formatForTyping(value()) : mask().format(value()));
        m_shown = text();
        setValidator(m_validator);
        setCursorPosition(0);
        m_valid = true;
        if (focused)
            selectAll();
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        // A value that is shown as nothing while the field is left shows itself to be typed over.
        if (m_valid && text().isEmpty() && !mask().formatForTyping(value()).isEmpty())
            display();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // A Spanish keyboard's keypad has a comma where the decimal point belongs.
        if (isNumber() && !isReadOnly() && event->key() == Qt::Key_Comma && event->modifiers() & Qt::KeypadModifier)
            insert(".");
        else
            QLineEdit::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        if (m_valid && event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
            endTyping();
        QLineEdit::focusOutEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (isReadOnly() || mask().kind() == Mask::Kind::Text)
            QLineEdit::contextMenuEvent(event);
        else if (isNumber())
            showCalculator(this, std::get<Decimal>(value()), [this](const Decimal& result) { return take(result); });
        else
            offerCalendar();
    }

    void offerCalendar()
    {
        const bool withTime = mask().kind() == Mask::Kind::DateTime;
        const DateTime start = withTime ? std::get<DateTime>(value()) : DateTime{std::get<Date>(value())};
        showCalendar(this, start.isEmpty() ? m_clock.today() : start.date, [this, withTime, start](Date day) {
            take(withTime ? Value(DateTime{day, start.sinceMidnight}) : Value(day));
        });
    }

    /// Takes a pop-up's result as if it were typed.
    bool take(const Value& result)
    {
        const auto typed = mask().parse(mask().format(result));
        if (!typed)
            return false;
        edited(*typed);
        display();
        return true;
    }

    const Clock& m_clock;
    /// What the field showed before the edit that is being typed; the validator judges the edit by it.
    QString m_shown;
    MaskValidator* m_validator;
    bool m_valid = true;
};

class MemoEditor final : public Editor<QPlainTextEdit> {
public:
    MemoEditor(const Mask& mask, QWidget* parent) : Editor(mask, parent)
    {
        setTabChangesFocus(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { takeTyping(); });
    }

    void setEditable(bool editable) override
    {
        makeEditable(*this, editable);
        // A long text that is only shown still takes a click, to be scrolled, selected and copied.
        if (!editable)
            setFocusPolicy(Qt::ClickFocus);
    }

    void leave() override
    {
        if (textCursor().hasSelection())
            moveCursor(QTextCursor::Start);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        return {contentWidth(mask(), fontMetrics()), (memoLines + 1) * fontMetrics().lineSpacing()};
    }

private:
    void display() override
    {
        const QSignalBlocker notAnEdit(this);
        setPlainText(mask().format(value()));
    }

    /// The frame is painted here, the text by the viewport inside it.
    bool event(QEvent* event) override
    {
        const bool handled = QPlainTextEdit::event(event);
        if (event->type() == QEvent::Paint) {
            QPainter painter(this);
            paintFocusMark(*this, painter, rect());
        }
        return handled;
    }

    void takeTyping()
    {
        const QString text = toPlainText();
        const QString before = mask().format(value());
        const auto accepted = mask().typed(text, before);
        if (!accepted)
            sayWhyRefused(*this, mask().whyRefused(text, before));
        if (accepted != text) {
            const QString kept = accepted.value_or(toText(value()));
            const auto position = textCursor().position() + kept.size() - text.size();
            const QSignalBlocker notAnEdit(this);
            setPlainText(kept);
            QTextCursor cursor = textCursor();
            cursor.setPosition(std::max(0, static_cast<int>(position)));
            setTextCursor(cursor);
        }
        if (accepted && !sameValue(*accepted, value()))
            edited(*accepted);
    }
};

class ListEditor final : public Editor<QComboBox> {
public:
    ListEditor(const Mask& mask, QWidget* parent) : Editor(mask, parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFocusPolicy(Qt::StrongFocus);
        QPalette legible = palette();
        for (const auto role : {QPalette::Text, QPalette::ButtonText})
            legible.setColor(QPalette::Disabled, role, Qt::darkGray);
        setPalette(legible);
        for (const Choice& choice : mask.choices())
            addItem(choice.label);
        connect(this, &QComboBox::activated, this,
                [this](int item) { edited(this->mask().choices()[static_cast<std::size_t>(item)].value); });
        display();
    }

private:
    void display() override { setCurrentIndex(mask().choiceOf(value()).value_or(-1)); }

    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter painter(this);
        paintFocusMark(*this, painter, rect());
    }

    /// Turning the wheel over a list that has not been entered must not change a record.
    void wheelEvent(QWheelEvent* event) override
    {
        if (hasFocus())
            QComboBox::wheelEvent(event);
        else
            event->ignore();
    }
};

class CheckEditor final : public Editor<QCheckBox> {
public:
    CheckEditor(const Mask& mask, QWidget* parent) : Editor(mask, parent)
    {
        connect(this, &QCheckBox::clicked, this,
                [this](bool ticked) { edited(ticked ? this->mask().choices().front().value : this->mask().blank()); });
    }

    /// The box, with room around it for the focus mark.
    [[nodiscard]] QSize sizeHint() const override { return indicator().size() + QSize(markRoom, markRoom) * 2; }

    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

private:
    /// Anything but the ticked value, a blank one included, is an unticked box like any other.
    void display() override { setChecked(mask().choiceOf(value()) == 0); }

    static constexpr int markRoom = focusMarkWidth + 2;

    [[nodiscard]] QStyleOptionButton option() const
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        return option;
    }

    [[nodiscard]] QRect indicator() const
    {
        const QStyleOptionButton shown = option();
        const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &shown, this);
        return {QPoint(markRoom, markRoom), box.size()};
    }

    /// A click anywhere on it ticks it, as on the box.
    [[nodiscard]] bool hitButton(const QPoint& position) const override { return rect().contains(position); }

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton shown = option();
        shown.rect = indicator();
        painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, shown);
        // The style's border of a box that can be ticked is as faint as that of one that cannot.
        if (isEnabled()) {
            painter.setPen(palette().color(QPalette::Active, QPalette::Text));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(indicator().adjusted(0, 0, -1, -1));
        }
        paintFocusMark(*this, painter, indicator().marginsAdded({markRoom, markRoom, markRoom, markRoom}));
    }
};

} // namespace

FieldEditor* FieldEditor::create(const Mask& mask, const Clock& clock, QWidget* parent)
{
    switch (mask.kind()) {
    case Mask::Kind::Memo:
        return new MemoEditor(mask, parent);
    case Mask::Kind::List:
        return new ListEditor(mask, parent);
    case Mask::Kind::Check:
        return new CheckEditor(mask, parent);
    default:
        return new LineEditor(mask, clock, parent);
    }
}

FieldEditor* FieldEditor::of(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto* editor = dynamic_cast<FieldEditor*>(widget))
            return editor;
    }
    return nullptr;
}

int contentWidth(const Mask& mask, const QFontMetrics& metrics)
{
    const int characters = std::min(mask.width(), mostCharactersShown);
    if (mask.kind() == Mask::Kind::Number) {
        // Separators are narrower than digits, so the widest number is measured as it is shown.
        Decimal nines = 9;
        QString shown = mask.format(nines);
        for (int digits = 1; shown.size() < characters && digits < characters; ++digits)
            shown = mask.format(nines = nines * 10 + 9);
        return std::max(metrics.horizontalAdvance(shown), metrics.horizontalAdvance(u'0'));
    }
    if (mask.kind() != Mask::Kind::Text)
        return characters * metrics.horizontalAdvance(u'0');

    // A short code may be all wide letters; a long name never is.
    const int wide = std::min(characters, 3);
    return wide * metrics.horizontalAdvance(u'M') + (characters - wide) * metrics.horizontalAdvance(u'E');
}

} // namespace telvoran
