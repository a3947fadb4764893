#include "library/controls/chart_control.h"

#include "platform/values/text.h"

#include <QCategoryAxis>
#include <QChartView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace telvoran {

namespace {

QPen guidePen()
{
    return {QColor(192, 192, 192), 1, Qt::DotLine};
}

QColor colourOf(std::optional<int> coded, int number)
{
    constexpr QRgb palette[] = {0x1F6FB2, 0xD9822B, 0x2E8B57, 0xB03A48, 0x7B5EA7, 0x5F6B76};
    return coded ? QColor(*coded % 256, *coded / 256 % 256, *coded / 65536 % 256)
                 : QColor(palette[static_cast<std::size_t>(number - 1) % std::size(palette)]);
}

Decimal numberAt(const Array& table, int row, int column)
{
    return std::get<Decimal>(xcast(table.get(row, column), TypeLetter::Number));
}

} // namespace

ChartControl::ChartControl(QWidget* parent)
    : QWidget(parent), m_chart(new QChart), m_axes{{Axis::Category, new QCategoryAxis},
                                                   {Axis::Value, new QValueAxis},
                                                   {Axis::SecondaryValue, new QValueAxis}}
{
    m_chart->addAxis(m_axes[Axis::Category], Qt::AlignBottom);
    m_chart->addAxis(m_axes[Axis::Value], Qt::AlignLeft);
    m_chart->addAxis(m_axes[Axis::SecondaryValue], Qt::AlignRight);
    for (const auto& [which, axis] : m_axes)
        axis->setGridLineVisible(which == Axis::Value);
    m_axes[Axis::Value]->setGridLinePen(guidePen());
    m_axes[Axis::SecondaryValue]->setLineVisible(false);
    m_axes[Axis::SecondaryValue]->hide();
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    setLegendVisible(false);

    auto* view = new QChartView(m_chart);
    view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(view);
}

void ChartControl::setChartData(const Array& table, int rows, int labelColumns, int seriesCount, bool hasMissingMask)
{
    labelColumns = std::max(labelColumns, 1);
    if (seriesCount <= 0)
        seriesCount = std::max(table.columns() - labelColumns - (hasMissingMask ? 1 : 0), 0);
    m_series.resize(seriesCount);
    for (Series& each : m_series)
        each.values.clear();

    // Row i stands at x = i, in the middle of its label.
    auto* categories = static_cast<QCategoryAxis*>(m_axes[Axis::Category]);
    for (const QString& label : categories->categoriesLabels())
        categories->remove(label);
    categories->setRange(0.5, rows + 0.5);
    categories->setStartValue(0.5);

    for (int row = 1; row <= rows; ++row) {
        QStringList labels;
        for (int column = 1; column <= labelColumns; ++column)
            labels << trimBlanks(textOf(table.get(row, column))).toHtmlEscaped();
        // The axis takes no label twice, and does not show what tells these apart.
        categories->append(labels.join(u' ') + QString("<!--%1-->").arg(row), row + 0.5);

        qint64 missing = hasMissingMask ? numberAt(table, row, labelColumns + seriesCount + 1).toInteger() : 0;
        for (int each = 0; each < seriesCount; ++each, missing /= 2) {
            const double value = numberAt(table, row, labelColumns + each + 1).toDouble();
            m_series[each].values.push_back(missing % 2 != 0 ? std::nullopt : std::optional(value));
        }
    }
    redraw();
}

void ChartControl::setSeriesAttributes(int number, SeriesAttributes attributes)
{
    m_series.at(number - 1).attributes = std::move(attributes);
    redraw();
}

void ChartControl::setAxisTitle(Axis axis, const QString& title)
{
    m_axes[axis]->setTitleText(title.toHtmlEscaped());
    m_axes[axis]->setTitleVisible(!isBlank(title));
}

void ChartControl::setLegendVisible(bool visible)
{
    m_chart->legend()->setVisible(visible);
}

void ChartControl::setTitle(const QString& title)
{
    m_chart->setTitle(title.toHtmlEscaped());
}

void ChartControl::redraw()
{
    m_chart->removeAllSeries();
    for (int number = 1; number <= std::ssize(m_series); ++number)
        draw(m_series[number - 1], number);
    fitAxis(Axis::Value);
    fitAxis(Axis::SecondaryValue);
}

/// A missing value breaks the line, so a series is one curve for each run of values.
void ChartControl::draw(const Series& drawn, int number)
{
    const SeriesAttributes& attributes = drawn.attributes;
    QList<QList<QPointF>> runs(1);
    for (int row = 1; row <= std::ssize(drawn.values); ++row) {
        if (const auto& value = drawn.values[row - 1])
            runs.back() << QPointF(row, *value);
        else if (!runs.back().isEmpty())
            runs.emplace_back();
    }

    for (const QList<QPointF>& run : runs) {
        for (const QPointF& top : run) {
            auto* guide = new QLineSeries;
            guide->append({{top.x(), 0}, top});
            guide->setPen(guidePen());
            addCurve(guide, drawn, number, false);
        }
        auto* curve = new QLineSeries;
        curve->append(run);
        curve->setName(attributes.legend.toHtmlEscaped());
        curve->setPen({colourOf(attributes.colour, number), static_cast<double>(std::max(attributes.width, 1)),
                       attributes.hasLine ? Qt::SolidLine : Qt::NoPen});
        curve->setPointsVisible(attributes.hasMarkers || run.size() == 1);
        curve->setMarkerSize(4);
        addCurve(curve, drawn, number, &run == &runs.constFirst());
    }
}

void ChartControl::addCurve(QXYSeries* curve, const Series& owner, int number, bool isInLegend)
{
    m_chart->addSeries(curve);
    curve->attachAxis(m_axes[Axis::Category]);
    curve->attachAxis(m_axes[owner.attributes.onSecondaryAxis ? Axis::SecondaryValue : Axis::Value]);
    m_chart->legend()->markers(curve).constFirst()->setVisible(isInLegend);

    const auto reportsTo = [this, number](const std::function<void()>& hook) {
        return [this, number, &hook](const QPointF& place) {
            series = number;
            point = qRound(place.x());
            if (hook)
                hook();
        };
    };
    connect(curve, &QXYSeries::clicked, this, reportsTo(pointSelectedEvent));
    connect(curve, &QXYSeries::doubleClicked, this, reportsTo(pointActivatedEvent));
}

void ChartControl::fitAxis(Axis axis)
{
    const bool isSecondary = axis == Axis::SecondaryValue;
    std::vector<double> values{0};
    for (const Series& each : m_series) {
        for (const auto& value : each.values) {
            if (value && each.attributes.onSecondaryAxis == isSecondary)
                values.push_back(*value);
        }
    }
    const auto [least, most] = std::ranges::minmax(values);
    auto* scale = static_cast<QValueAxis*>(m_axes[axis]);
    scale->setRange(least, most > least ? most * 1.02 : 1);
    scale->applyNiceNumbers();
    scale->setVisible(!isSecondary || values.size() > 1);
}

} // namespace telvoran
