#pragma once

#include "library/arrays.h"

#include <QWidget>

#include <functional>
#include <map>

class QAbstractAxis;
class QChart;
class QXYSeries;

namespace telvoran {

/// A line chart of the rows of an array. Series and points count from 1.
class ChartControl final : public QWidget {
public:
    enum class Axis { Category, Value, SecondaryValue };

    struct SeriesAttributes {
        QString legend;
        bool hasMarkers = false;
        bool hasLine = true;
        /// Red + 256 green + 65536 blue.
        std::optional<int> colour;
        int width = 2;
        bool onSecondaryAxis = false;
    };

    explicit ChartControl(QWidget* parent = nullptr);

    /// A row holds its labels, a value for each series and, with `hasMissingMask`, a number whose
    /// bit j-1 says that series j has no value there. By default the series are all other columns.
    void setChartData(const Array& table, int rows, int labelColumns = 1, int seriesCount = 0,
                      bool hasMissingMask = false);
    void setSeriesAttributes(int number, SeriesAttributes attributes);
    /// The empty text hides a title.
    void setAxisTitle(Axis axis, const QString& title);
    void setLegendVisible(bool visible);
    void setTitle(const QString& title);

    [[nodiscard]] QChart& chart() const { return *m_chart; }

    /// The point last selected or activated.
    int series = 0;
    int point = 0;
    /// After a click on a point, and after a double click.
    std::function<void()> pointSelectedEvent;
    std::function<void()> pointActivatedEvent;

private:
    struct Series {
        std::vector<std::optional<double>> values;
        SeriesAttributes attributes;
    };

    void redraw();
    void draw(const Series& drawn, int number);
    void addCurve(QXYSeries* curve, const Series& owner, int number, bool isInLegend);
    void fitAxis(Axis axis);

    QChart* m_chart;
    std::map<Axis, QAbstractAxis*> m_axes;
    std::vector<Series> m_series;
};

} // namespace telvoran
