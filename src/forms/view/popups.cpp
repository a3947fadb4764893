/*
 * Opens a small frame beneath a form field and hands what is chosen there back through a callback.
 * One frame holds a calculator, where clicked keys and typed keys end in the same function, which
 * edits the number being entered or folds it into a running total; the other holds a month
 * calendar. The calculator closes after its callback accepts the result, the calendar before its
 * callback runs. Nothing here keeps a pointer to an open frame: closing deletes it.
 */
#include "forms/view/popups.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace telvoran {

namespace {

class Popup : public QFrame {
public:
    explicit Popup(QWidget* field) : QFrame(field, Qt::Popup)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameStyle(QFrame::StyledPanel);
    }

    void showUnderField()
    {
        // Sized before it is placed, because the position below needs the final width and height.
        adjustSize();
        const QPoint wanted = parentWidget()->mapToGlobal(parentWidget()->rect().bottomLeft());
        const QRect room = screen()->availableGeometry();
        // Pulled left or up where it would cross the screen's edge: 200 wide at x 1800 with the
        // edge at 1919, it opens at 1719.
        move(std::min(wanted.x(), room.right() - width()), std::min(wanted.y(), room.bottom() - height()));
        show();
    }
};

/// Works left to right, as a pocket calculator does.
class Calculator : public Popup {
public:
    Calculator(QWidget* field, const Decimal& start, std::function<bool(const Decimal&)> take)
        : Popup(field), m_take(std::move(take)), m_total(start), m_display(new QLabel(start.toString()))
    {
        setWindowTitle("Calculadora");
        m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_display->setStyleSheet("background: palette(base); border: 1px solid palette(mid); padding: 5px;"
                                 "font-weight: bold");

        auto* layout = new QGridLayout(this);
        layout->setSpacing(3);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->addWidget(m_display, 0, 0, 1, columns);
        const QString keys = "789/456*123-0.C+=";
        for (int place = 0; place < keys.size(); ++place) {
            const QChar key = keys[place];
            // Row 0 is the display. "=" is the seventeenth key, place 16, so it starts row 5 at
            // column 0 and spans all four columns.
            layout->addWidget(makeKey(key), 1 + place / columns, place % columns, 1, key == u'=' ? columns : 1);
        }
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            close();
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            press(u'=');
        else if (event->key() == Qt::Key_Backspace)
            press(u'\b');
        else if (!event->text().isEmpty())
            press(event->text().front().toUpper());
    }

private:
    static constexpr int columns = 4;
    static constexpr int mostDigits = 16;
    static constexpr int shownDecimals = 8;

    QToolButton* makeKey(QChar key)
    {
        auto* button = new QToolButton;
        button->setText(key);
        // Without focus here, typed keys go on reaching keyPressEvent after a button is clicked.
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(40, 30);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QToolButton::clicked, this, [this, key] { press(key); });
        return button;
    }

    void press(QChar key)
    {
        // The point counts towards the limit; a digit past it falls through and changes nothing.
        if (key.isDigit() && m_entry.size() < mostDigits) {
            m_entry += key;
        } else if ((key == u'.' || key == u',') && !m_entry.contains(u'.')) {
            m_entry += m_entry.isEmpty() ? "0." : ".";
        } else if (key == u'\b') {
            m_entry.chop(1);
        } else if (key == u'C') {
            m_entry.clear();
            m_total = 0;
            m_operation = u'=';
        } else if (QStringView(u"+-*/=").contains(key)) {
            // The entry is spent but the total and the division still wait, so after 8 / 0 a 2 and
            // "=" give 4.
            if (!applyEntry()) {
                m_display->setText("División por cero");
                return;
            }
            m_operation = key;
            if (key == u'=') {
                handOver();
                return;
            }
        }
        // Rounding is for the display alone; the total keeps its precision for the next step.
        m_display->setText(m_entry.isEmpty() ? m_total.rounded(shownDecimals).toString() : m_entry);
    }

    // Applies the operation that was waiting, not the key just pressed: 5 + 3 * 2 = makes 5, 8,
    // then 16. A waiting "=" puts the number in place of the total.
    bool applyEntry()
    {
        const auto operand = Decimal::parse(std::exchange(m_entry, {}));
        if (!operand)
            return true;
        if (m_operation == u'+')
            m_total += *operand;
        else if (m_operation == u'-')
            m_total -= *operand;
        else if (m_operation == u'*')
            m_total *= *operand;
        else if (m_operation != u'/')
            m_total = *operand;
        else if (operand->isZero())
            return false;
        else
            m_total /= *operand;
        return true;
    }

    void handOver()
    {
        if (m_take(m_total))
            close();
        else
            m_display->setText("No cabe en el campo");
    }

    std::function<bool(const Decimal&)> m_take;
    Decimal m_total;
    QChar m_operation = u'=';
    QString m_entry;
    QLabel* m_display;
};

} // namespace

void showCalculator(QWidget* field, const Decimal& start, std::function<bool(const Decimal&)> take)
{
    (new Calculator(field, start, std::move(take)))->showUnderField();
}

void showCalendar(QWidget* field, Date start, std::function<void(Date)> take)
{
    auto* popup = new Popup(field);
    popup->setWindowTitle("Calendario");

    auto* calendar = new QCalendarWidget;
    calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Uruguay));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setSelectedDate(start.toQDate());
    // Closing comes first, and only schedules the deletion, so the captured callback is still
    // alive for the call after it.
    const auto choose = [popup, take = std::move(take)](QDate day) {
        popup->close();
        take(Date(day));
    };
    QObject::connect(calendar, &QCalendarWidget::clicked, popup, choose);
    QObject::connect(calendar, &QCalendarWidget::activated, popup, choose);

    auto* layout = new QGridLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(calendar);
    popup->showUnderField();
    calendar->setFocus();
}

} // namespace telvoran
