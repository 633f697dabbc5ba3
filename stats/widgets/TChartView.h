#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QChart;
class QChartView;

// The one chart widget of the program: the chart module (Qt Charts) is used in this file
// alone, so changing it is a change here.
class TChartView : public QWidget {
    Q_OBJECT
public:
    explicit TChartView(QWidget *parent = nullptr);

    // Bars of the categories stacked from the series (one value per category each).
    void showStackedBars(const QString &title, const QStringList &categories,
                         const QStringList &seriesNames, const QList<QList<double>> &values,
                         const QString &valueTitle);
    // A line through the values of days ("yyyy-MM-dd").
    void showDayLine(const QString &title, const QStringList &days, const QList<double> &values,
                     const QString &valueTitle);
    // No data: an empty chart with its title.
    void clear(const QString &title);

    // What is shown: the series' names and their number of points or bars.
    QStringList seriesNames() const;
    int pointCount() const;

private:
    void replaceChart(QChart *chart);

    QChartView *m_view;
};
