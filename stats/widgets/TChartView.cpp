/*
 * Wraps one QChartView and rebuilds its whole chart for every report shown. Each show or clear
 * call builds a fresh QChart with newChart and adds a series and its axes. It then hands the chart
 * to replaceChart, which swaps it into the view and deletes the chart shown before. seriesNames
 * and pointCount read back the current chart, telling stacked bar sets apart from line series.
 */
#include "stats/widgets/TChartView.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace {

QChart *newChart(const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    // Drawn at once: a report is looked at, not watched.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

} // namespace

TChartView::TChartView(QWidget *parent) : QWidget(parent)
{
    // The view holds a chart from the start, and replaceChart only ever swaps in new ones, so
    // seriesNames and pointCount always have a chart to read.
    m_view = new QChartView(newChart(QString()), this);
    m_view->setRenderHint(QPainter::Antialiasing);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

void TChartView::showStackedBars(const QString &title, const QStringList &categories,
                                 const QStringList &seriesNames, const QList<QList<double>> &values,
                                 const QString &valueTitle)
{
    QChart *chart = newChart(title);
    auto *series = new QStackedBarSeries;
    // Names or value lists beyond the shorter of the two are dropped; within a list, values match
    // categories by position.
    for (qsizetype i = 0; i < seriesNames.size() && i < values.size(); ++i) {
        auto *set = new QBarSet(seriesNames.at(i));
        for (double v : values.at(i))
            set->append(v);
        series->append(set);
    }
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(categories);
    // More than six categories turn the labels upright: twelve months stand vertical, while four
    // stay level.
    x->setLabelsAngle(categories.size() > 6 ? -90 : 0);
    x->setTruncateLabels(false); // a month is read whole or not at all
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    y->setTitleText(valueTitle);
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // Rounds the range to even steps after the series is attached to the axis.
    y->applyNiceNumbers();
    replaceChart(chart);
}

void TChartView::showDayLine(const QString &title, const QStringList &days,
                             const QList<double> &values, const QString &valueTitle)
{
    QChart *chart = newChart(title);
    auto *series = new QLineSeries;
    series->setName(valueTitle);
    // Markers are drawn for up to 62 days, about two months; beyond that only the line shows.
    series->setPointsVisible(days.size() <= 62);
    QList<QPointF> points;
    points.reserve(days.size());
    double top = 0;
    for (qsizetype i = 0; i < days.size() && i < values.size(); ++i) {
        // A day that does not parse as an ISO date is skipped together with its value; x is that
        // day's local midnight in milliseconds, the unit QDateTimeAxis works in.
        const QDate d = QDate::fromString(days.at(i), Qt::ISODate);
        if (!d.isValid())
            continue;
        points << QPointF(double(d.startOfDay().toMSecsSinceEpoch()), values.at(i));
        top = std::max(top, values.at(i));
    }
    series->replace(points);
    chart->addSeries(series);
    auto *x = new QDateTimeAxis;
    // The year only where the days span more than one.
    const bool oneYear = !days.isEmpty() && days.first().left(4) == days.last().left(4);
    x->setFormat(oneYear ? QStringLiteral("MM-dd") : QStringLiteral("yyyy-MM-dd"));
    x->setLabelsAngle(oneYear ? 0 : -45);
    x->setTruncateLabels(false);
    // Clamped between 2 and 6 ticks: three points give three ticks, forty give six.
    x->setTickCount(std::clamp(int(points.size()), 2, 6));
    if (points.size() == 1) // one day still gets an axis of its own width
        x->setRange(QDateTime::fromMSecsSinceEpoch(qint64(points[0].x())).addDays(-1),
                    QDateTime::fromMSecsSinceEpoch(qint64(points[0].x())).addDays(1));
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%.0f"));
    // The value axis starts at zero; when no value is positive, for example all zeros, the range
    // 0..1 still gives the axis a height.
    y->setRange(0, top > 0 ? top : 1);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    y->applyNiceNumbers();
    chart->legend()->setVisible(false);
    replaceChart(chart);
}

void TChartView::clear(const QString &title)
{
    replaceChart(newChart(title));
}

void TChartView::replaceChart(QChart *chart)
{
    // The view gives up the chart it showed without deleting it.
    QChart *old = m_view->chart();
    m_view->setChart(chart);
    // Deleted after setChart has released it; the chart owns the series and axes added to it, so
    // they go with it.
    delete old;
}

QStringList TChartView::seriesNames() const
{
    QStringList names;
    for (QAbstractSeries *s : m_view->chart()->series()) {
        if (auto *bars = qobject_cast<QStackedBarSeries *>(s))
            for (QBarSet *set : bars->barSets())
                names << set->label();
        else
            names << s->name();
    }
    return names;
}

int TChartView::pointCount() const
{
    int n = 0;
    for (QAbstractSeries *s : m_view->chart()->series()) {
        if (auto *bars = qobject_cast<QStackedBarSeries *>(s))
            n += bars->barSets().isEmpty() ? 0 : int(bars->barSets().first()->count());
        else if (auto *line = qobject_cast<QLineSeries *>(s))
            n += int(line->count());
    }
    return n;
}
